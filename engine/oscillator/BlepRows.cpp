/*
 * Regroups the impulse table once, during static initialisation, so that each offset's taps lie
 * contiguous for vector loads.
 */
#include "engine/oscillator/BlepRows.h"

namespace orvan {

namespace {

BlepRows turned()
{
    BlepRows r{};
    for (int j = 0; j < kBlepOffsets; ++j)
        for (int n = 0; n < kBlepTaps; ++n) {
            const float* t = blepTable + j + kBlepOffsets * n;
            r.tap[j][n] = t[0];
            // At j = 63, n = 31, t[1] is entry 2048, the first padding zero.
            r.step[j][n] = t[1] - t[0];
        }
    return r;
}

} // namespace

const BlepRows blepRowTable = turned();

} // namespace orvan
