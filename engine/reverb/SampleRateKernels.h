#pragma once

// The rate converter's Catmull-Rom interpolation, written once over a lane type V: float runs one
// output at a time, Sse2Lanes four, Avx2Lanes (in SampleRateLanesAvx2.cpp, only where the CPU has
// AVX2) eight. The positions still step one by one, as the one-output loop steps them; each
// output's four history samples are loaded as a row and transposed into one vector per tap, and
// one course of positions serves C channels. Every output sees the scalar operations in the
// scalar order, with no fused multiply-add, so all forms give the same bits.
//
// The kernels live in an unnamed namespace: each source that includes this header gets its own
// copies, compiled for its own instruction set.

#include "engine/core/Lanes.h"

#include <cstdint>

namespace orvan::src {

namespace {

template <class V>
constexpr int32_t kOutputs = 1;

// Catmull-Rom between y0 and y1 at f.
template <class V>
ORVAN_ALWAYS_INLINE inline V catmullRom(V ym, V y0, V y1, V y2, V f, V half, V twoHalf, V two, V three)
{
    return y0 + f * (y1 - ym) * half + f * f * (ym - twoHalf * y0 + two * y1 - half * y2) +
           f * f * f * (three * (y0 - y1) + y2 - ym) * half;
}

#if ORVAN_HAVE_SSE2_LANES
template <>
constexpr int32_t kOutputs<Sse2Lanes> = 4;

// The fractions p - trunc(p) of four positions, rounded to single precision.
ORVAN_ALWAYS_INLINE inline Sse2Lanes fractions(const double* p, Sse2Lanes)
{
    const __m128d low = _mm_load_pd(p), high = _mm_load_pd(p + 2);
    const __m128 fLow = _mm_cvtpd_ps(_mm_sub_pd(low, _mm_cvtepi32_pd(_mm_cvttpd_epi32(low))));
    const __m128 fHigh = _mm_cvtpd_ps(_mm_sub_pd(high, _mm_cvtepi32_pd(_mm_cvttpd_epi32(high))));
    return {_mm_movelh_ps(fLow, fHigh)};
}

// Taps -1, 0, 1, 2 around each of four indices, one vector per tap.
ORVAN_ALWAYS_INLINE inline void taps(const float* h, const int32_t* at, Sse2Lanes& ym, Sse2Lanes& y0, Sse2Lanes& y1,
                                     Sse2Lanes& y2)
{
    ym = Sse2Lanes::load(h + at[0] - 1);
    y0 = Sse2Lanes::load(h + at[1] - 1);
    y1 = Sse2Lanes::load(h + at[2] - 1);
    y2 = Sse2Lanes::load(h + at[3] - 1);
    Sse2Lanes::transpose(ym, y0, y1, y2);
}
#endif

#if ORVAN_HAVE_AVX2_LANES
template <>
constexpr int32_t kOutputs<Avx2Lanes> = 8;

ORVAN_ALWAYS_INLINE inline Avx2Lanes fractions(const double* p, Avx2Lanes)
{
    const __m256d low = _mm256_load_pd(p), high = _mm256_load_pd(p + 4);
    const __m128 fLow = _mm256_cvtpd_ps(_mm256_sub_pd(low, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(low))));
    const __m128 fHigh = _mm256_cvtpd_ps(_mm256_sub_pd(high, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(high))));
    return Avx2Lanes::halves(fLow, fHigh);
}

// Outputs 0-3 in the low halves, 4-7 in the high ones, each half transposed as four lanes are.
ORVAN_ALWAYS_INLINE inline void taps(const float* h, const int32_t* at, Avx2Lanes& ym, Avx2Lanes& y0, Avx2Lanes& y1,
                                     Avx2Lanes& y2)
{
    const auto row = [h, at](int j) ORVAN_ALWAYS_INLINE {
        return Avx2Lanes::halves(_mm_loadu_ps(h + at[j] - 1), _mm_loadu_ps(h + at[j + 4] - 1)).v;
    };
    const __m256 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    ym.v = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    y0.v = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    y1.v = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    y2.v = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}
#endif

// count outputs of C histories h from position on, stepping by step, into out; the position
// moves on.
template <class V, int C>
void interpolateRows(const float* const* h, double step, double& position, int32_t count, float* const* out)
{
    double p = position;
    int32_t k = 0;
    if constexpr (kOutputs<V> > 1) {
        constexpr int32_t W = kOutputs<V>;
        const V half = V::splat(0.5f), twoHalf = V::splat(2.5f), two = V::splat(2.0f), three = V::splat(3.0f);
        for (; k + W <= count; k += W) {
            alignas(32) double at[W];
            int32_t index[W];
#pragma GCC unroll 8
            for (int32_t j = 0; j < W; ++j) {
                at[j] = p;
                index[j] = static_cast<int32_t>(p);
                p += step;
            }
            const V f = fractions(at, V{});
#pragma GCC unroll 2
            for (int c = 0; c < C; ++c) {
                V ym, y0, y1, y2;
                taps(h[c], index, ym, y0, y1, y2);
                catmullRom(ym, y0, y1, y2, f, half, twoHalf, two, three).store(out[c] + k);
            }
        }
    }
    for (; k < count; ++k) {
        const int32_t i = static_cast<int32_t>(p);
        const float f = static_cast<float>(p - i);
#pragma GCC unroll 2
        for (int c = 0; c < C; ++c)
            out[c][k] = catmullRom(h[c][i - 1], h[c][i], h[c][i + 1], h[c][i + 2], f, 0.5f, 2.5f, 2.0f, 3.0f);
        p += step;
    }
    position = p;
}

} // namespace

#if ORVAN_HAVE_AVX2_DISPATCH
// interpolateRows over Avx2Lanes for one and for two channels, built for AVX2; only where
// avx2LanesEnabled().
void interpolateOneAvx2(const float* const* h, double step, double& position, int32_t count, float* const* out);
void interpolateTwoAvx2(const float* const* h, double step, double& position, int32_t count, float* const* out);
#endif

} // namespace orvan::src
