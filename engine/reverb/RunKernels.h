#pragma once

// Two of the room's streaming kernels, written once over a lane type V: the allpass diffuser's
// run and the early reflections' scatter of one tap. Within a run no sample depends on another,
// so float, Sse2Lanes and Avx2Lanes (in RunLanesAvx2.cpp, only where the CPU has AVX2) give the
// same bits: each sample sees the scalar operations in the scalar order, with no fused
// multiply-add.
//
// The kernels live in an unnamed namespace: each source that includes this header gets its own
// copies, compiled for its own instruction set. Callers use the dispatching forms at the end.

#include "engine/core/Lanes.h"

#include <cstdint>

namespace orvan::runs {

namespace {

template <class V>
constexpr int32_t kLanes = 1;

#if ORVAN_HAVE_SSE2_LANES
template <>
constexpr int32_t kLanes<Sse2Lanes> = 4;
// {s0, s0, s1, s1} and {s2, s2, s3, s3}
ORVAN_ALWAYS_INLINE inline void doubled(Sse2Lanes s, Sse2Lanes& low, Sse2Lanes& high)
{
    low.v = _mm_unpacklo_ps(s.v, s.v);
    high.v = _mm_unpackhi_ps(s.v, s.v);
}
ORVAN_ALWAYS_INLINE inline Sse2Lanes alternating(float a, float b, Sse2Lanes) { return Sse2Lanes::set(a, b, a, b); }
#endif

#if ORVAN_HAVE_AVX2_LANES
template <>
constexpr int32_t kLanes<Avx2Lanes> = 8;
ORVAN_ALWAYS_INLINE inline void doubled(Avx2Lanes s, Avx2Lanes& low, Avx2Lanes& high)
{
    low.v = _mm256_permutevar8x32_ps(s.v, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    high.v = _mm256_permutevar8x32_ps(s.v, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
}
ORVAN_ALWAYS_INLINE inline Avx2Lanes alternating(float a, float b, Avx2Lanes)
{
    return {_mm256_setr_ps(a, b, a, b, a, b, a, b)};
}
#endif

// d = cell; y = d - g x; cell = x + g y; output = y, for run samples whose cells are all
// distinct. The output is the input or lies apart from it.
template <class V>
void allpassRun(float* cell, const float* input, float* output, int32_t run, float g)
{
    int32_t k = 0;
    if constexpr (kLanes<V> > 1) {
        constexpr int32_t W = kLanes<V>;
        const V gain = V::splat(g);
        for (; k + W <= run; k += W) {
            const V x = V::load(input + k);
            const V y = V::load(cell + k) - gain * x;
            (x + gain * y).store(cell + k);
            y.store(output + k);
        }
    }
    for (; k < run; ++k) {
        const float x = input[k];
        const float y = cell[k] - g * x;
        cell[k] = x + g * y;
        output[k] = y;
    }
}

// frame[2k] += source[k] toLeft; frame[2k + 1] += source[k] toRight, for run frames.
template <class V>
void scatterRun(float* frame, const float* source, int32_t run, float toLeft, float toRight)
{
    int32_t k = 0;
    if constexpr (kLanes<V> > 1) {
        constexpr int32_t W = kLanes<V>;
        const V gains = alternating(toLeft, toRight, V{});
        for (; k + W <= run; k += W) {
            V low, high;
            doubled(V::load(source + k), low, high);
            float* f = frame + 2 * k;
            (V::load(f) + low * gains).store(f);
            (V::load(f + W) + high * gains).store(f + W);
        }
    }
    for (; k < run; ++k) {
        frame[2 * k] += source[k] * toLeft;
        frame[2 * k + 1] += source[k] * toRight;
    }
}

} // namespace

// The forms to call: eight lanes where avx2LanesEnabled(), else four (RunKernels.cpp).
void allpass(float* cell, const float* input, float* output, int32_t run, float g);
void scatter(float* frame, const float* source, int32_t run, float toLeft, float toRight);

#if ORVAN_HAVE_AVX2_DISPATCH
void allpassAvx2(float* cell, const float* input, float* output, int32_t run, float g);
void scatterAvx2(float* frame, const float* source, int32_t run, float toLeft, float toRight);
#endif

} // namespace orvan::runs
