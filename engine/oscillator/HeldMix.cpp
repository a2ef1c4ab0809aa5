/*
 * Chooses at run time between the AVX2 kernels and this file's baseline, which is SSE2 lanes or
 * plain loops. Voices are added in index order on each path, because float sums depend on their
 * order.
 */
#include "engine/oscillator/HeldMix.h"

#include "engine/core/CpuLanes.h"
#include "engine/oscillator/HeldMixKernels.h"

namespace orvan::mix {

void addScaledPairs(const HeldPair* pairs, int32_t count, int32_t frames)
{
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled()) {
        addScaledPairsAvx2(pairs, count, frames);
        return;
    }
#endif
    // A voice's sums are stored before the next voice loads, so several pairs may share an output
    // buffer.
    for (int32_t v = 0; v < count; ++v) {
#if ORVAN_HAVE_SSE2_LANES
        addScaledPairLanes<Sse2Lanes>(pairs[v], frames);
#else
        const HeldPair& p = pairs[v];
        for (int32_t i = 0; i < frames; ++i) {
            p.out[0][i] += p.source[0][i] * p.gain[0];
            p.out[1][i] += p.source[1][i] * p.gain[1];
        }
#endif
    }
}

void addHeldRun(const HeldRun& run, float* out, int32_t frames, bool fromZero)
{
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled()) {
        addHeldRunAvx2(run, out, frames, fromZero);
        return;
    }
#endif
#if ORVAN_HAVE_SSE2_LANES
    addHeldRunLanes<Sse2Lanes>(run, out, frames, fromZero);
#else
    for (int32_t i = 0; i < frames; ++i) {
        float sum = fromZero ? 0.0f : out[i];
        // With unscaled = 5, voices 0 and 2 are added as they are and voice 1 times gain[1].
        for (int32_t k = 0; k < run.count; ++k)
            sum = ((run.unscaled >> k) & 1) == 0 ? sum + run.source[k][i] * run.gain[k] : sum + run.source[k][i];
        out[i] = sum;
    }
#endif
}

} // namespace orvan::mix
