/*
 * Compares the generated table with a known row of taps, then checks each fractional offset for
 * unit sum and peak position. Entries are interleaved: tap n of offset j is at j + kBlepOffsets *
 * n.
 */
#include "engine/oscillator/BlepTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvan {
namespace {

TEST(BlepTable, ReproducesTheTunedRowAndSumsToOneAtEveryOffset)
{
    const double row[kBlepTaps] = {
        0, 0.0082, 0.23829, 0.79531, 0.10843, -0.31164, 0.29289, -0.23055, 0.1716, -0.12516, 0.09063,
        -0.06551, 0.04738, -0.03435, 0.02499, -0.01825, 0.0134, -0.00987, 0.00727, -0.00534, 0.00394,
        -0.00289, 0.00207, -0.00144, 0.00096, -0.0006, 0.00035, -0.00018, 0.00007, -0.00001, -0.00001, 0};
    const float* t = getBlepTable();
    for (int n = 0; n < kBlepTaps; ++n)
        EXPECT_NEAR(t[kBlepOffsets * n], row[n], 4e-4) << "tap " << n;
    for (int j = 0; j < kBlepOffsets; ++j) {
        double sum = 0.0;
        int peak = 0;
        for (int n = 0; n < kBlepTaps; ++n) {
            sum += t[j + kBlepOffsets * n];
            if (t[j + kBlepOffsets * n] > t[j + kBlepOffsets * peak])
                peak = n;
        }
        EXPECT_NEAR(sum, 1.0, 1e-5) << "offset " << j;
        // The largest tap stays at index 2 or 3 whatever the offset, so the correction's delay is
        // stable.
        EXPECT_GE(peak, 2);
        EXPECT_LE(peak, 3);
    }
    // Two zero entries follow the table proper.
    EXPECT_EQ(t[kBlepTableEntries], 0.0f);
    EXPECT_EQ(t[kBlepTableEntries + 1], 0.0f);
    EXPECT_EQ(getBlepTable(), blepTable);
}

} // namespace
} // namespace orvan
