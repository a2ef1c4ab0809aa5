#pragma once

// The held-gain stereo mix of the pan ramps, written once over a lane type L (Sse2Lanes, or
// Avx2Lanes in the AVX2 source): every sample rounds as out += source * gain does, whatever
// the width, so the forms give the same bits.
//
// The kernels live in an unnamed namespace: each source that includes this header gets its own
// copies, compiled for its own instruction set, so the AVX2 source never lends an AVX2 copy of
// a shared function to the SSE2 baseline.

#include "engine/core/Lanes.h"
#include "engine/oscillator/HeldMix.h"

#include <cstdint>

namespace orvan::mix {

namespace {

// out[c] += source[c] * gain[c] for both channels in one pass, L's width at a time, then four
// and one.
template <class L>
inline void addScaledPairLanes(const HeldPair& p, int32_t frames)
{
    const float* const sourceA = p.source[0];
    const float* const sourceB = p.source[1];
    float* const outA = p.out[0];
    float* const outB = p.out[1];
    const float gainA = p.gain[0], gainB = p.gain[1];
    constexpr int32_t kWidth = static_cast<int32_t>(sizeof(L) / sizeof(float));
    int32_t i = 0;
    {
        const L ga = L::splat(gainA);
        const L gb = L::splat(gainB);
        for (; i + kWidth <= frames; i += kWidth) {
            const L xa = L::load(sourceA + i);
            const L xb = L::load(sourceB + i);
            (L::load(outA + i) + xa * ga).store(outA + i);
            (L::load(outB + i) + xb * gb).store(outB + i);
        }
    }
    if constexpr (kWidth > 4) {
        const Sse2Lanes ga = Sse2Lanes::splat(gainA);
        const Sse2Lanes gb = Sse2Lanes::splat(gainB);
        for (; i + 4 <= frames; i += 4) {
            const Sse2Lanes xa = Sse2Lanes::load(sourceA + i);
            const Sse2Lanes xb = Sse2Lanes::load(sourceB + i);
            (Sse2Lanes::load(outA + i) + xa * ga).store(outA + i);
            (Sse2Lanes::load(outB + i) + xb * gb).store(outB + i);
        }
    }
    for (; i < frames; ++i) {
        outA[i] += sourceA[i] * gainA;
        outB[i] += sourceB[i] * gainB;
    }
}

} // namespace

} // namespace orvan::mix
