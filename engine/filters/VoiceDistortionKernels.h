#pragma once

// The distortion's shaper, out = gain * x / (h |x| + 1), written once over a lane type L
// (Sse2Lanes, or Avx2Lanes in the AVX2 source): each sample rounds as the one-sample formula,
// whatever the width, so the forms give the same bits.
//
// The kernel lives in an unnamed namespace: each source that includes this header gets its own
// copy, compiled for its own instruction set, so the AVX2 source never lends an AVX2 copy of a
// shared function to the SSE2 baseline.

#include "engine/core/Lanes.h"

#include <cmath>
#include <cstdint>

namespace orvan::shaper {

// The AVX2 form, only on a CPU that has it.
void shapeAvx2(const float* in, float* out, int32_t frames, float gain, float h);

namespace {

// L's width at a time, then four and one; in may be out.
template <class L>
inline void shapeLanes(const float* in, float* out, int32_t frames, float gain, float h)
{
    constexpr int32_t kWidth = static_cast<int32_t>(sizeof(L) / sizeof(float));
    int32_t i = 0;
    {
        const L g = L::splat(gain);
        const L hh = L::splat(h);
        const L one = L::splat(1.0f);
        for (; i + kWidth <= frames; i += kWidth) {
            const L x = L::load(in + i);
            (g * x / (hh * L::abs(x) + one)).store(out + i);
        }
    }
    if constexpr (kWidth > 4) {
        const Sse2Lanes g = Sse2Lanes::splat(gain);
        const Sse2Lanes hh = Sse2Lanes::splat(h);
        const Sse2Lanes one = Sse2Lanes::splat(1.0f);
        for (; i + 4 <= frames; i += 4) {
            const Sse2Lanes x = Sse2Lanes::load(in + i);
            (g * x / (hh * Sse2Lanes::abs(x) + one)).store(out + i);
        }
    }
    for (; i < frames; ++i)
        out[i] = gain * in[i] / (h * std::fabs(in[i]) + 1.0f);
}

} // namespace

} // namespace orvan::shaper
