#pragma once

// Four single-precision lanes with the few operations the lane-parallel filter kernels use,
// over SSE2 (always there on x86_64). Every operation rounds as its scalar form does; min and
// max return the second operand when the pair is unordered.

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVAN_HAVE_SSE2_LANES 1
#endif

namespace orvan {

#if ORVAN_HAVE_SSE2_LANES
struct Sse2Lanes {
    __m128 v;

    static Sse2Lanes splat(float x) { return {_mm_set1_ps(x)}; }
    // {x, 0, 0, 0}
    static Sse2Lanes first(float x) { return {_mm_set_ss(x)}; }
    static Sse2Lanes of(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    static Sse2Lanes bits(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        return {_mm_castsi128_ps(_mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c),
                                                static_cast<int>(d)))};
    }
    template <int I>
    float lane() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I))); }
    void store(float* to) const { _mm_storeu_ps(to, v); }

    friend Sse2Lanes operator+(Sse2Lanes a, Sse2Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Sse2Lanes operator-(Sse2Lanes a, Sse2Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Sse2Lanes operator*(Sse2Lanes a, Sse2Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Sse2Lanes operator&(Sse2Lanes a, Sse2Lanes b) { return {_mm_and_ps(a.v, b.v)}; }
    static Sse2Lanes min(Sse2Lanes a, Sse2Lanes b) { return {_mm_min_ps(a.v, b.v)}; }
    static Sse2Lanes max(Sse2Lanes a, Sse2Lanes b) { return {_mm_max_ps(a.v, b.v)}; }
    // mask ? a : b, lane by lane (mask lanes all ones or all zeros).
    static Sse2Lanes select(Sse2Lanes mask, Sse2Lanes a, Sse2Lanes b)
    {
        return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
    }
    // {in[0], y[0], y[1], y[2]}
    static Sse2Lanes shiftUp(Sse2Lanes y, Sse2Lanes in)
    {
        return {_mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y.v), 4)), in.v)};
    }
    // {a[0], b[0], a[1], b[1]}
    static Sse2Lanes interleaveLow(Sse2Lanes a, Sse2Lanes b) { return {_mm_unpacklo_ps(a.v, b.v)}; }
    // {y[0], y[2], y[0], y[2]}
    static Sse2Lanes evenLanes(Sse2Lanes y) { return {_mm_shuffle_ps(y.v, y.v, _MM_SHUFFLE(2, 0, 2, 0))}; }
};
#endif

} // namespace orvan
