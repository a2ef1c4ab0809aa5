#pragma once

// The engine's one SIMD style: four single-precision lanes with the few operations the
// lane-parallel kernels use, over SSE2 (always there on x86_64), behind one switch; and one
// spelling for the kernels' forced inlining. Every operation rounds as its scalar form does;
// min and max return the second operand when the pair is unordered.

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVAN_HAVE_SSE2_LANES 1
#endif

// Eight lanes in one register exist only in the sources built for AVX2 (files named
// *Avx2.cpp), which run after the CPU check of engine/core/CpuLanes.h.
#if defined(__AVX2__)
#include <immintrin.h>
#define ORVAN_HAVE_AVX2_LANES 1
#endif

// Kernels and their inner lambdas that must inline to keep their values in registers.
#if defined(__GNUC__)
#define ORVAN_ALWAYS_INLINE __attribute__((always_inline))
#else
#define ORVAN_ALWAYS_INLINE
#endif

namespace orvan {

#if ORVAN_HAVE_SSE2_LANES
struct Sse2Lanes {
    __m128 v;

    static Sse2Lanes zero() { return {_mm_setzero_ps()}; }
    static Sse2Lanes splat(float x) { return {_mm_set1_ps(x)}; }
    // {a, b, c, d}
    static Sse2Lanes set(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    static Sse2Lanes splatBits(uint32_t x) { return {_mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(x)))}; }
    static Sse2Lanes load(const float* from) { return {_mm_loadu_ps(from)}; }
    static Sse2Lanes loadAligned(const float* from) { return {_mm_load_ps(from)}; }
    // {from[0], from[1], 0, 0}
    static Sse2Lanes loadPair(const float* from)
    {
        return {_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(from))};
    }
    static Sse2Lanes loadBits(const uint32_t* from)
    {
        return {_mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)))};
    }
    // {a, b, 0, 0}
    static Sse2Lanes pair(float a, float b) { return {_mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b))}; }
    template <int I>
    float lane() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I))); }
    void store(float* to) const { _mm_storeu_ps(to, v); }
    void storeAligned(float* to) const { _mm_store_ps(to, v); }
    // to[0], to[1] = lanes 0 and 1
    void storePair(float* to) const { _mm_storel_pi(reinterpret_cast<__m64*>(to), v); }
    // Bit k set where lane k of a comparison mask is all ones.
    int mask() const { return _mm_movemask_ps(v); }

    friend Sse2Lanes operator+(Sse2Lanes a, Sse2Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Sse2Lanes operator-(Sse2Lanes a, Sse2Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Sse2Lanes operator*(Sse2Lanes a, Sse2Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Sse2Lanes operator&(Sse2Lanes a, Sse2Lanes b) { return {_mm_and_ps(a.v, b.v)}; }
    // All ones where a >= b, else all zeros (unordered pairs compare false).
    static Sse2Lanes greaterEqual(Sse2Lanes a, Sse2Lanes b) { return {_mm_cmpge_ps(a.v, b.v)}; }
    static Sse2Lanes abs(Sse2Lanes a) { return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)))}; }
    static Sse2Lanes min(Sse2Lanes a, Sse2Lanes b) { return {_mm_min_ps(a.v, b.v)}; }
    static Sse2Lanes max(Sse2Lanes a, Sse2Lanes b) { return {_mm_max_ps(a.v, b.v)}; }
    // mask ? a : b, lane by lane (mask lanes all ones or all zeros).
    static Sse2Lanes select(Sse2Lanes mask, Sse2Lanes a, Sse2Lanes b)
    {
        return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
    }
    // {a[0], b[0], a[1], b[1]} and {a[2], b[2], a[3], b[3]}
    static Sse2Lanes interleaveLow(Sse2Lanes a, Sse2Lanes b) { return {_mm_unpacklo_ps(a.v, b.v)}; }
    static Sse2Lanes interleaveHigh(Sse2Lanes a, Sse2Lanes b) { return {_mm_unpackhi_ps(a.v, b.v)}; }
    // {a[0], a[1], b[0], b[1]}
    static Sse2Lanes lowHalves(Sse2Lanes a, Sse2Lanes b) { return {_mm_movelh_ps(a.v, b.v)}; }
    // {a[2], a[3], b[2], b[3]}
    static Sse2Lanes highHalves(Sse2Lanes a, Sse2Lanes b) { return {_mm_movehl_ps(b.v, a.v)}; }
    // Rows become columns: lane k of row j swaps with lane j of row k.
    static void transpose(Sse2Lanes& r0, Sse2Lanes& r1, Sse2Lanes& r2, Sse2Lanes& r3)
    {
        _MM_TRANSPOSE4_PS(r0.v, r1.v, r2.v, r3.v);
    }
    // {a[2], a[3], b[0], b[1]}
    static Sse2Lanes highThenLow(Sse2Lanes a, Sse2Lanes b) { return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(1, 0, 3, 2))}; }
};
#endif

#if ORVAN_HAVE_SSE2_LANES
// Eight lanes as two four-lane halves, for the kernels written over an eight-lane type: the
// SSE2 form of what Avx2Lanes does in one register. Both halves run each operation, so a chain
// of operations becomes two independent chains.
struct Sse2Pair {
    __m128 lo, hi;

    static Sse2Pair zero() { return {_mm_setzero_ps(), _mm_setzero_ps()}; }
    static Sse2Pair splat(float x) { return {_mm_set1_ps(x), _mm_set1_ps(x)}; }
    // {low[0..3], high[0..3]}
    static Sse2Pair halves(__m128 low, __m128 high) { return {low, high}; }
    __m128 low() const { return lo; }
    __m128 high() const { return hi; }
    static Sse2Pair load(const float* from) { return {_mm_loadu_ps(from), _mm_loadu_ps(from + 4)}; }
    void store(float* to) const
    {
        _mm_storeu_ps(to, lo);
        _mm_storeu_ps(to + 4, hi);
    }
    int mask() const { return _mm_movemask_ps(lo) | _mm_movemask_ps(hi) << 4; }

    friend Sse2Pair operator+(Sse2Pair a, Sse2Pair b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
    friend Sse2Pair operator-(Sse2Pair a, Sse2Pair b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
    friend Sse2Pair operator*(Sse2Pair a, Sse2Pair b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
    static Sse2Pair greaterEqual(Sse2Pair a, Sse2Pair b) { return {_mm_cmpge_ps(a.lo, b.lo), _mm_cmpge_ps(a.hi, b.hi)}; }
    static Sse2Pair abs(Sse2Pair a)
    {
        const __m128 m = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        return {_mm_and_ps(a.lo, m), _mm_and_ps(a.hi, m)};
    }
};
#endif

#if ORVAN_HAVE_AVX2_LANES
// Eight lanes in one AVX register, with the operations of Sse2Pair, rounding alike (the AVX2
// sources are built without fused multiply-adds).
struct Avx2Lanes {
    __m256 v;

    static Avx2Lanes zero() { return {_mm256_setzero_ps()}; }
    static Avx2Lanes splat(float x) { return {_mm256_set1_ps(x)}; }
    // {low[0..3], high[0..3]}
    static Avx2Lanes halves(__m128 low, __m128 high)
    {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1)};
    }
    __m128 low() const { return _mm256_castps256_ps128(v); }
    __m128 high() const { return _mm256_extractf128_ps(v, 1); }
    static Avx2Lanes load(const float* from) { return {_mm256_loadu_ps(from)}; }
    void store(float* to) const { _mm256_storeu_ps(to, v); }
    int mask() const { return _mm256_movemask_ps(v); }

    friend Avx2Lanes operator+(Avx2Lanes a, Avx2Lanes b) { return {_mm256_add_ps(a.v, b.v)}; }
    friend Avx2Lanes operator-(Avx2Lanes a, Avx2Lanes b) { return {_mm256_sub_ps(a.v, b.v)}; }
    friend Avx2Lanes operator*(Avx2Lanes a, Avx2Lanes b) { return {_mm256_mul_ps(a.v, b.v)}; }
    static Avx2Lanes greaterEqual(Avx2Lanes a, Avx2Lanes b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
    static Avx2Lanes abs(Avx2Lanes a)
    {
        return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)))};
    }
};
#endif

} // namespace orvan

namespace orvan {

// Division, rounding as the scalar division does.
#if ORVAN_HAVE_SSE2_LANES
inline Sse2Lanes operator/(Sse2Lanes a, Sse2Lanes b) { return {_mm_div_ps(a.v, b.v)}; }
#endif
#if ORVAN_HAVE_AVX2_LANES
inline Avx2Lanes operator/(Avx2Lanes a, Avx2Lanes b) { return {_mm256_div_ps(a.v, b.v)}; }
#endif

} // namespace orvan
