/*
 * Wraps four floats in two interchangeable value types, one built on arrays and one on SSE2
 * registers. Their shared member names let a kernel templated on the lane type compile with
 * either. Values enter through the static factories, pass through lane-wise arithmetic, masks and
 * shuffles, and leave through lane(). A change to one type's operand order or lane order has to be
 * repeated in the other, or their results part.
 */
#pragma once

// Four single-precision lanes with the few operations the lane-parallel filter kernels use.
// PortableLanes is plain C++ and builds everywhere; Sse2Lanes exists where SSE2 does (always
// on x86_64). Both round every operation the same way, and min / max follow the SSE rule
// (the second operand when unordered), so the two give identical results.

#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Left undefined on other targets, where #if reads it as 0; test it with #if, not by comparing a
// value.
#define ORVAN_HAVE_SSE2_LANES 1
#endif

namespace orvan {

// Has no constructors and keeps v public, because the factories rely on aggregate initialisation.
struct PortableLanes {
    float v[4];

    static PortableLanes splat(float x) { return {{x, x, x, x}}; }
    static PortableLanes first(float x) { return {{x, 0.0f, 0.0f, 0.0f}}; }
    static PortableLanes of(float a, float b, float c, float d) { return {{a, b, c, d}}; }
    // Sets raw bit patterns, with no numeric conversion. A lane of 0x7FFFFFFF used with & clears
    // the sign: -2.0f is 0xC0000000 and becomes 0x40000000, which is 2.0f.
    static PortableLanes bits(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        return {{std::bit_cast<float>(a), std::bit_cast<float>(b), std::bit_cast<float>(c), std::bit_cast<float>(d)}};
    }
    template <int I>
    float lane() const { return v[I]; }

    friend PortableLanes operator+(PortableLanes a, PortableLanes b) { return map(a, b, [](float x, float y) { return x + y; }); }
    friend PortableLanes operator-(PortableLanes a, PortableLanes b) { return map(a, b, [](float x, float y) { return x - y; }); }
    friend PortableLanes operator*(PortableLanes a, PortableLanes b) { return map(a, b, [](float x, float y) { return x * y; }); }
    friend PortableLanes operator&(PortableLanes a, PortableLanes b) { return bitwise(a, b, [](uint32_t x, uint32_t y) { return x & y; }); }
    friend PortableLanes operator|(PortableLanes a, PortableLanes b) { return bitwise(a, b, [](uint32_t x, uint32_t y) { return x | y; }); }
    // Operand order matters: min(NaN, 1) is 1 but min(1, NaN) is NaN, since a failed comparison
    // picks the second.
    static PortableLanes min(PortableLanes a, PortableLanes b) { return map(a, b, [](float x, float y) { return x < y ? x : y; }); }
    static PortableLanes max(PortableLanes a, PortableLanes b) { return map(a, b, [](float x, float y) { return x > y ? x : y; }); }
    // mask ? a : b, lane by lane (mask lanes all ones or all zeros).
    static PortableLanes select(PortableLanes mask, PortableLanes a, PortableLanes b)
    {
        PortableLanes r;
        for (int i = 0; i < 4; ++i) {
            const uint32_t m = std::bit_cast<uint32_t>(mask.v[i]);
            // Works on bits, so a mask lane that is neither all ones nor all zeros would splice
            // the two values together.
            r.v[i] = std::bit_cast<float>((m & std::bit_cast<uint32_t>(a.v[i])) | (~m & std::bit_cast<uint32_t>(b.v[i])));
        }
        return r;
    }
    // {in[0], y[0], y[1], y[2]}
    static PortableLanes shiftUp(PortableLanes y, PortableLanes in) { return {{in.v[0], y.v[0], y.v[1], y.v[2]}}; }
    // {a[0], b[0], a[1], b[1]}
    static PortableLanes interleaveLow(PortableLanes a, PortableLanes b) { return {{a.v[0], b.v[0], a.v[1], b.v[1]}}; }
    // {y[0], y[2], y[0], y[2]}
    static PortableLanes evenLanes(PortableLanes y) { return {{y.v[0], y.v[2], y.v[0], y.v[2]}}; }

private:
    template <typename F>
    static PortableLanes map(PortableLanes a, PortableLanes b, F f)
    {
        return {{f(a.v[0], b.v[0]), f(a.v[1], b.v[1]), f(a.v[2], b.v[2]), f(a.v[3], b.v[3])}};
    }
    // Goes through uint32_t because C++ has no bitwise operators on float.
    template <typename F>
    static PortableLanes bitwise(PortableLanes a, PortableLanes b, F f)
    {
        PortableLanes r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = std::bit_cast<float>(f(std::bit_cast<uint32_t>(a.v[i]), std::bit_cast<uint32_t>(b.v[i])));
        return r;
    }
};

#if ORVAN_HAVE_SSE2_LANES
struct Sse2Lanes {
    __m128 v;

    static Sse2Lanes splat(float x) { return {_mm_set1_ps(x)}; }
    static Sse2Lanes first(float x) { return {_mm_set_ss(x)}; }
    // The setr form puts the first argument in lane 0, as the array version does; the plain set
    // form would reverse the lanes.
    static Sse2Lanes of(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    static Sse2Lanes bits(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        return {_mm_castsi128_ps(_mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c),
                                                static_cast<int>(d)))};
    }
    template <int I>
    float lane() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I))); }

    friend Sse2Lanes operator+(Sse2Lanes a, Sse2Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Sse2Lanes operator-(Sse2Lanes a, Sse2Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Sse2Lanes operator*(Sse2Lanes a, Sse2Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Sse2Lanes operator&(Sse2Lanes a, Sse2Lanes b) { return {_mm_and_ps(a.v, b.v)}; }
    friend Sse2Lanes operator|(Sse2Lanes a, Sse2Lanes b) { return {_mm_or_ps(a.v, b.v)}; }
    static Sse2Lanes min(Sse2Lanes a, Sse2Lanes b) { return {_mm_min_ps(a.v, b.v)}; }
    static Sse2Lanes max(Sse2Lanes a, Sse2Lanes b) { return {_mm_max_ps(a.v, b.v)}; }
    static Sse2Lanes select(Sse2Lanes mask, Sse2Lanes a, Sse2Lanes b)
    {
        // _mm_andnot_ps inverts its first operand, so the mask has to come first to keep b where
        // the mask is clear.
        return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
    }
    static Sse2Lanes shiftUp(Sse2Lanes y, Sse2Lanes in)
    {
        // The shift counts bytes, so 4 moves each value up one lane and drops y[3]. That leaves
        // {0, y[0], y[1], y[2]}, and the move then fills lane 0 from in.
        return {_mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y.v), 4)), in.v)};
    }
    static Sse2Lanes interleaveLow(Sse2Lanes a, Sse2Lanes b) { return {_mm_unpacklo_ps(a.v, b.v)}; }
    // _MM_SHUFFLE names the highest lane first, so (2, 0, 2, 0) reads from lane 0 upwards as y[0],
    // y[2], y[0], y[2].
    static Sse2Lanes evenLanes(Sse2Lanes y) { return {_mm_shuffle_ps(y.v, y.v, _MM_SHUFFLE(2, 0, 2, 0))}; }
};
#endif

} // namespace orvan
