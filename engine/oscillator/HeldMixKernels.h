#pragma once

// The held-gain mixes (the pan ramps' stereo pairs, the voices' runs into a layer bus),
// written once over a lane type L (Sse2Lanes, or Avx2Lanes in the AVX2 source): every sample
// rounds as out += source * gain does, whatever the width, so the forms give the same bits.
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

// Samples i .. i + Q * width + (Half ? 4 : 0) - 1 of a held run: the sums stay in registers
// across the voices, and out is read once (not at all from zero) and written once.
template <class L, int Q, bool Half>
ORVAN_ALWAYS_INLINE inline void addHeldRunBlock(const HeldRun& run, float* out, int32_t i, bool fromZero)
{
    constexpr int32_t kWidth = static_cast<int32_t>(sizeof(L) / sizeof(float));
    using H = Sse2Lanes;
    L sum[Q > 0 ? Q : 1];
    H half = H::zero();
#pragma GCC unroll 12
    for (int q = 0; q < Q; ++q)
        sum[q] = fromZero ? L::zero() : L::load(out + i + kWidth * q);
    if constexpr (Half)
        half = fromZero ? H::zero() : H::load(out + i + kWidth * Q);
    for (int32_t k = 0; k < run.count; ++k) {
        const float* x = run.source[k] + i;
        if (((run.unscaled >> k) & 1) == 0) {
            const L g = L::splat(run.gain[k]);
#pragma GCC unroll 12
            for (int q = 0; q < Q; ++q)
                sum[q] = sum[q] + L::load(x + kWidth * q) * g;
            if constexpr (Half)
                half = half + H::load(x + kWidth * Q) * H::splat(run.gain[k]);
        } else {
#pragma GCC unroll 12
            for (int q = 0; q < Q; ++q)
                sum[q] = sum[q] + L::load(x + kWidth * q);
            if constexpr (Half)
                half = half + H::load(x + kWidth * Q);
        }
    }
#pragma GCC unroll 12
    for (int q = 0; q < Q; ++q)
        sum[q].store(out + i + kWidth * q);
    if constexpr (Half)
        half.store(out + i + kWidth * Q);
}

// 4 * Fours samples at i (Fours 1 .. 12): whole vectors of L, then a half.
template <class L, int Fours>
ORVAN_ALWAYS_INLINE inline void addHeldRunFours(const HeldRun& run, float* out, int32_t i, bool fromZero)
{
    constexpr int kWidth = static_cast<int>(sizeof(L) / sizeof(float));
    addHeldRunBlock<L, 4 * Fours / kWidth, (4 * Fours) % kWidth != 0>(run, out, i, fromZero);
}

// A held run into out: 48 samples a pass over the voices (twelve sums, which still fit in the
// registers at either width), then one pass for the rest in fours, then one sample at a time.
template <class L>
inline void addHeldRunLanes(const HeldRun& run, float* out, int32_t frames, bool fromZero)
{
    constexpr int32_t kPass = 48;
    int32_t i = 0;
    for (; i + kPass <= frames; i += kPass)
        addHeldRunFours<L, kPass / 4>(run, out, i, fromZero);
    switch ((frames - i) / 4) {
    case 11: addHeldRunFours<L, 11>(run, out, i, fromZero); break;
    case 10: addHeldRunFours<L, 10>(run, out, i, fromZero); break;
    case 9: addHeldRunFours<L, 9>(run, out, i, fromZero); break;
    case 8: addHeldRunFours<L, 8>(run, out, i, fromZero); break;
    case 7: addHeldRunFours<L, 7>(run, out, i, fromZero); break;
    case 6: addHeldRunFours<L, 6>(run, out, i, fromZero); break;
    case 5: addHeldRunFours<L, 5>(run, out, i, fromZero); break;
    case 4: addHeldRunFours<L, 4>(run, out, i, fromZero); break;
    case 3: addHeldRunFours<L, 3>(run, out, i, fromZero); break;
    case 2: addHeldRunFours<L, 2>(run, out, i, fromZero); break;
    case 1: addHeldRunFours<L, 1>(run, out, i, fromZero); break;
    default: break;
    }
    i += (frames - i) / 4 * 4;
    for (; i < frames; ++i) {
        float sum = fromZero ? 0.0f : out[i];
        for (int32_t k = 0; k < run.count; ++k)
            sum = ((run.unscaled >> k) & 1) == 0 ? sum + run.source[k][i] * run.gain[k] : sum + run.source[k][i];
        out[i] = sum;
    }
}

} // namespace

} // namespace orvan::mix
