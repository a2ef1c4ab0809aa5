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

} // namespace orvan
