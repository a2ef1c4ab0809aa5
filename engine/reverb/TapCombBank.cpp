/*
 * Processes a row of combs in groups of eight or four, as the CPU allows. Each group first takes
 * up its pending taps, then is copied into plain lane records for the kernel, and the values that
 * moved are copied back. Without vector lanes the combs simply run one by one.
 */
#include "engine/reverb/TapComb.h"

#include "engine/core/CpuLanes.h"
#include "engine/reverb/TapCombKernels.h"

#include <algorithm>

namespace orvan {

void TapComb::processBank(TapComb* combs, float* const* accumulators, int32_t count, int32_t frames)
{
    if (frames <= 0)
        return;
#if ORVAN_HAVE_SSE2_LANES
#if ORVAN_HAVE_AVX2_DISPATCH
    const bool wide = avx2LanesEnabled();
#else
    const bool wide = false;
#endif
    const int32_t width = wide ? 8 : 4;
    for (int32_t first = 0; first < count; first += width) {
        const int32_t lanes = std::min(width, count - first);
        // A comb without memory or ring runs alone; then its whole group does, in its order.
        bool laned = true;
        // readsRing() must follow beginBlock(), which may install a new ring. A comb that falls
        // back to process() begins its block twice, harmlessly, as the pending tap is already
        // taken.
        for (int32_t c = 0; c < lanes; ++c)
            laned = combs[first + c].beginBlock() && combs[first + c].readsRing() && laned;
        if (!laned) {
            for (int32_t c = 0; c < lanes; ++c)
                combs[first + c].process(accumulators[first + c], frames);
            continue;
        }
        // Entries past lanes keep a null sum, which the kernel runs as silence: 11 combs at width
        // 8 leave 5 such lanes in the second group.
        comb::CombLane group[8];
        for (int32_t c = 0; c < lanes; ++c) {
            const TapComb& t = combs[first + c];
            group[c] = {t.buffer_, t.length_, t.position_, t.ring_, t.ringLength_, t.tap_, accumulators[first + c],
                        t.pass_, t.tapGain_, t.damping_, t.feedback_, t.state_};
        }
#if ORVAN_HAVE_AVX2_DISPATCH
        if (wide)
            comb::runGroupAvx2(group, frames);
        else
#endif
            comb::runGroup<Sse2Lanes>(group, frames);
        // Delay cells were updated in place, so only position, tap and state return.
        for (int32_t c = 0; c < lanes; ++c) {
            TapComb& t = combs[first + c];
            t.position_ = group[c].position;
            t.tap_ = group[c].tap;
            t.state_ = group[c].state;
        }
    }
#else
    for (int32_t i = 0; i < count; ++i)
        combs[i].process(accumulators[i], frames);
#endif
}

} // namespace orvan
