#pragma once

// The modulated delay's per-stretch kernels: the two oscillators stepped side by side into the
// modulation offsets, and the read rows and fractions of both lines, formed for two samples at
// a time in four lanes or, in ModulatedDelayLanesAvx2.cpp (only where the CPU has AVX2), four
// samples at a time in eight. Each value sees the scalar operations in the scalar order, with
// no fused multiply-add, so every form gives the bits of the one-sample update.
//
// The kernels live in an unnamed namespace: each source that includes this header gets its own
// copies, compiled for its own instruction set.

#include "engine/core/Lanes.h"

#include <cstdint>

namespace orvan::moddelay {

// Both oscillators' recurrence (y = 2cos(w) y1 - y2, in double) and the offsets' half depths.
struct Sweep {
    double y[2], y1[2], y2[2], twoCos[2];
    float half[2];
};

// One stretch's rows: the two lines, the cells of the write and the feedback positions on, and
// the input and output on.
struct Stretch {
    const float* a;
    const float* b;
    float* writeA;
    float* writeB;
    float* backIntoA;
    float* backIntoB;
    const float* inA;
    const float* inB;
    float* outA;
    float* outB;
};

namespace {

// For sample i < count of lines A and B, with write positions wA + i and wB + i: the position
// p = write - offset (one line length on when below 1), its row r (the integer part, within
// 1 .. the line length) and the fraction p - r, into rows[2i + line] and parts[2i + line].
inline void readPositionsFrom(int32_t first, const float* offsets, int32_t wA, int32_t wB, int32_t* rows, float* parts,
                              int32_t count, int32_t length)
{
    for (int32_t i = first; i < count; ++i) {
        const int32_t w[2] = {wA + i, wB + i};
        for (int32_t line = 0; line < 2; ++line) {
            float p = static_cast<float>(w[line]) - offsets[2 * i + line];
            if (p < 1.0f)
                p += static_cast<float>(length);
            // std::clamp, spelt out: no library template in a header the AVX2 source builds.
            const int32_t t = static_cast<int32_t>(p);
            const int32_t r = t < 1 ? 1 : length < t ? length : t;
            rows[2 * i + line] = r;
            parts[2 * i + line] = p - static_cast<float>(r);
        }
    }
}

#if ORVAN_HAVE_SSE2_LANES
// offsets[2 (i + 1) + line] from the oscillators' step i, i < count: the offset (step + 1) x half
// depth, kept within 0 .. the full depth as std::clamp keeps it (v < 0 ? 0 : full < v ? full : v).
inline void stepOffsets(Sweep& s, float* offsets, int32_t count)
{
    __m128d y1 = _mm_loadu_pd(s.y1), y2 = _mm_loadu_pd(s.y2), y = _mm_loadu_pd(s.y);
    const __m128d twoCos = _mm_loadu_pd(s.twoCos);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128 half = _mm_setr_ps(s.half[0], s.half[1], 0.0f, 0.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 full = _mm_setr_ps(2.0f * s.half[0], 2.0f * s.half[1], 0.0f, 0.0f);
    for (int32_t i = 1; i <= count; ++i) {
        y = _mm_sub_pd(_mm_mul_pd(twoCos, y1), y2);
        y2 = y1;
        y1 = y;
        const __m128 v = _mm_mul_ps(_mm_cvtpd_ps(_mm_add_pd(y, one)), half);
        _mm_storel_pi(reinterpret_cast<__m64*>(offsets + 2 * i), _mm_min_ps(full, _mm_max_ps(zero, v)));
    }
    _mm_storeu_pd(s.y, y);
    _mm_storeu_pd(s.y1, y1);
    _mm_storeu_pd(s.y2, y2);
}
#endif

// readPositionsFrom, several samples at a time.
inline void readPositions(const float* offsets, int32_t wA, int32_t wB, int32_t* rows, float* parts, int32_t count,
                          int32_t length)
{
    int32_t i = 0;
#if ORVAN_HAVE_AVX2_LANES
    {
        __m256 write = _mm256_setr_ps(static_cast<float>(wA), static_cast<float>(wB), static_cast<float>(wA + 1),
                                      static_cast<float>(wB + 1), static_cast<float>(wA + 2),
                                      static_cast<float>(wB + 2), static_cast<float>(wA + 3),
                                      static_cast<float>(wB + 3));
        const __m256 four = _mm256_set1_ps(4.0f), one = _mm256_set1_ps(1.0f);
        const __m256 top = _mm256_set1_ps(static_cast<float>(length));
        const __m256i lowest = _mm256_set1_epi32(1), highest = _mm256_set1_epi32(length);
        for (; i + 4 <= count; i += 4) {
            __m256 p = _mm256_sub_ps(write, _mm256_loadu_ps(offsets + 2 * i));
            p = _mm256_blendv_ps(p, _mm256_add_ps(p, top), _mm256_cmp_ps(p, one, _CMP_LT_OQ));
            const __m256i r = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(p), lowest), highest);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + 2 * i), r);
            _mm256_storeu_ps(parts + 2 * i, _mm256_sub_ps(p, _mm256_cvtepi32_ps(r)));
            write = _mm256_add_ps(write, four);
        }
    }
#elif ORVAN_HAVE_SSE2_LANES
    {
        __m128 write = _mm_setr_ps(static_cast<float>(wA), static_cast<float>(wB), static_cast<float>(wA + 1),
                                   static_cast<float>(wB + 1));
        const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f);
        const __m128 top = _mm_set1_ps(static_cast<float>(length));
        const __m128i lowest = _mm_set1_epi32(1), highest = _mm_set1_epi32(length);
        for (; i + 2 <= count; i += 2) {
            __m128 p = _mm_sub_ps(write, _mm_loadu_ps(offsets + 2 * i));
            const __m128 below = _mm_cmplt_ps(p, one);
            p = _mm_or_ps(_mm_and_ps(below, _mm_add_ps(p, top)), _mm_andnot_ps(below, p));
            __m128i r = _mm_cvttps_epi32(p);
            const __m128i under = _mm_cmplt_epi32(r, lowest);
            r = _mm_or_si128(_mm_and_si128(under, lowest), _mm_andnot_si128(under, r));
            const __m128i over = _mm_cmpgt_epi32(r, highest);
            r = _mm_or_si128(_mm_and_si128(over, highest), _mm_andnot_si128(over, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows + 2 * i), r);
            _mm_storeu_ps(parts + 2 * i, _mm_sub_ps(p, _mm_cvtepi32_ps(r)));
            write = _mm_add_ps(write, two);
        }
    }
#endif
    readPositionsFrom(i, offsets, wA, wB, rows, parts, count, length);
}

#if ORVAN_HAVE_SSE2_LANES
// One stretch of both lines, sample by sample in the order of the one-sample update (a read may
// fall on a sample written a moment before), lines A and B in lanes 0 and 1: tap = lo + f (hi -
// lo); the input adds at the write position; z = tap k1 + z k2; each line's damped tap, scaled
// by its gain and inverted, replaces the sample at the other line's feedback position.
inline void runLines(const Stretch& t, const int32_t* rows, const float* parts, int32_t run, float k1, float k2,
                     float gA, float gB, float& zA, float& zB)
{
    const __m128 k1s = _mm_set1_ps(k1), k2s = _mm_set1_ps(k2);
    const __m128 gains = _mm_setr_ps(gA, gB, 0.0f, 0.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 z = _mm_setr_ps(zA, zB, 0.0f, 0.0f);
    for (int32_t i = 0; i < run; ++i) {
        const float* const a = t.a;
        const float* const b = t.b;
        const int32_t rA = rows[2 * i], rB = rows[2 * i + 1];
        const __m128 lo = _mm_unpacklo_ps(_mm_load_ss(a + rA - 1), _mm_load_ss(b + rB - 1));
        const __m128 hi = _mm_unpacklo_ps(_mm_load_ss(a + rA), _mm_load_ss(b + rB));
        const __m128 f = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(parts + 2 * i)));
        const __m128 tap = _mm_add_ps(lo, _mm_mul_ps(f, _mm_sub_ps(hi, lo)));
        t.writeA[i] += t.inA[i];
        t.writeB[i] += t.inB[i];
        z = _mm_add_ps(_mm_mul_ps(tap, k1s), _mm_mul_ps(z, k2s));
        const __m128 back = _mm_xor_ps(_mm_mul_ps(z, gains), sign);
        _mm_store_ss(t.backIntoA + i, _mm_shuffle_ps(back, back, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_store_ss(t.backIntoB + i, back);
        _mm_store_ss(t.outA + i, tap);
        _mm_store_ss(t.outB + i, _mm_shuffle_ps(tap, tap, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    zA = _mm_cvtss_f32(z);
    zB = _mm_cvtss_f32(_mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
}
#endif

} // namespace

#if ORVAN_HAVE_AVX2_DISPATCH
void runLinesAvx2(const Stretch& t, const int32_t* rows, const float* parts, int32_t run, float k1, float k2, float gA,
                  float gB, float& zA, float& zB);
// stepOffsets and readPositions built for AVX2; only where avx2LanesEnabled().
void stepOffsetsAvx2(Sweep& s, float* offsets, int32_t count);
void readPositionsAvx2(const float* offsets, int32_t wA, int32_t wB, int32_t* rows, float* parts, int32_t count,
                       int32_t length);
#endif

} // namespace orvan::moddelay
