#pragma once

// Two biquads side by side: lanes 0 and 1 of one vector carry the two sets, four samples are
// loaded and stored at a time, and each sample's update is the scalar one in both lanes, so the
// bits are those of each filter alone. The same source builds the baseline and, in
// BiquadLanesAvx2.cpp, a form with three-operand encodings for CPUs with AVX2.
//
// The kernel lives in an unnamed namespace: each source that includes this header gets its own
// copy, compiled for its own instruction set.

#include "engine/core/Lanes.h"
#include "engine/reverb/CrossfadeBiquad.h"

#include <cstdint>

namespace orvan::biquad {

#if ORVAN_HAVE_SSE2_LANES
namespace {

// Runs a and b over the first frames - frames % 4 samples and returns how many that was; the
// caller runs the rest and floors the states.
inline int32_t runPairFours(CrossfadeBiquad::Set& a, CrossfadeBiquad::Set& b, const float* inputA,
                            const float* inputB, float* outputA, float* outputB, int32_t frames)
{
    const auto both = [](float x, float y) { return _mm_unpacklo_ps(_mm_set_ss(x), _mm_set_ss(y)); };
    const __m128 b0 = both(a.b0, b.b0), b1 = both(a.b1, b.b1), b2 = both(a.b2, b.b2);
    const __m128 f1 = both(a.f1, b.f1), f2 = both(a.f2, b.f2);
    __m128 s1 = both(a.s1, b.s1), s2 = both(a.s2, b.s2);
    // w = x + f1 s1 + f2 s2; y = b0 w + b1 s1 + b2 s2.
    const auto step = [&](__m128 x) ORVAN_ALWAYS_INLINE {
        const __m128 w = _mm_add_ps(_mm_add_ps(x, _mm_mul_ps(f1, s1)), _mm_mul_ps(f2, s2));
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, w), _mm_mul_ps(b1, s1)), _mm_mul_ps(b2, s2));
        s2 = s1;
        s1 = w;
        return y;
    };
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 xa = _mm_loadu_ps(inputA + i), xb = _mm_loadu_ps(inputB + i);
        const __m128 low = _mm_unpacklo_ps(xa, xb), high = _mm_unpackhi_ps(xa, xb); // {a0, b0, a1, b1}, ..
        const __m128 y0 = step(low);
        const __m128 y1 = step(_mm_movehl_ps(low, low));
        const __m128 y2 = step(high);
        const __m128 y3 = step(_mm_movehl_ps(high, high));
        const __m128 first = _mm_movelh_ps(y0, y1), second = _mm_movelh_ps(y2, y3); // {a0, b0, a1, b1}, ..
        _mm_storeu_ps(outputA + i, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(outputB + i, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    alignas(16) float state[4];
    _mm_store_ps(state, s1);
    a.s1 = state[0];
    b.s1 = state[1];
    _mm_store_ps(state, s2);
    a.s2 = state[0];
    b.s2 = state[1];
    return i;
}

} // namespace
#endif

#if ORVAN_HAVE_AVX2_DISPATCH
// runPairFours built for AVX2; only where avx2LanesEnabled().
int32_t runPairFoursAvx2(CrossfadeBiquad::Set& a, CrossfadeBiquad::Set& b, const float* inputA, const float* inputB,
                         float* outputA, float* outputB, int32_t frames);
#endif

} // namespace orvan::biquad
