#pragma once

// Four vectors of eight lanes seen as two 4x4 blocks (lanes 0..3 and 4..7), each block
// transposed in place: four samples of rows k and 4 + k in vector k become one sample of all
// eight rows in each vector, and back; with the loads and stores of either half. Data movement
// only, so the lanes' values are unchanged. In an unnamed namespace, as the kernels that use
// them: an AVX2 source gets copies of its own.

#include "engine/core/Lanes.h"

namespace orvan {

#if ORVAN_HAVE_SSE2_LANES
namespace {

template <class W>
W loadHalves(const float* low, const float* high);

template <>
ORVAN_ALWAYS_INLINE inline Sse2Pair loadHalves<Sse2Pair>(const float* low, const float* high)
{
    return Sse2Pair::halves(_mm_loadu_ps(low), _mm_loadu_ps(high));
}
ORVAN_ALWAYS_INLINE inline void storeLow(Sse2Pair x, float* to) { _mm_storeu_ps(to, x.low()); }
ORVAN_ALWAYS_INLINE inline void storeHigh(Sse2Pair x, float* to) { _mm_storeu_ps(to, x.high()); }
ORVAN_ALWAYS_INLINE inline void transposeHalves(Sse2Pair& a, Sse2Pair& b, Sse2Pair& c, Sse2Pair& d)
{
    _MM_TRANSPOSE4_PS(a.lo, b.lo, c.lo, d.lo);
    _MM_TRANSPOSE4_PS(a.hi, b.hi, c.hi, d.hi);
}

#if ORVAN_HAVE_AVX2_LANES
template <>
ORVAN_ALWAYS_INLINE inline Avx2Lanes loadHalves<Avx2Lanes>(const float* low, const float* high)
{
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1)};
}
ORVAN_ALWAYS_INLINE inline void storeLow(Avx2Lanes x, float* to) { _mm_storeu_ps(to, _mm256_castps256_ps128(x.v)); }
ORVAN_ALWAYS_INLINE inline void storeHigh(Avx2Lanes x, float* to) { _mm_storeu_ps(to, _mm256_extractf128_ps(x.v, 1)); }
// _MM_TRANSPOSE4_PS within each 128-bit half.
ORVAN_ALWAYS_INLINE inline void transposeHalves(Avx2Lanes& a, Avx2Lanes& b, Avx2Lanes& c, Avx2Lanes& d)
{
    const __m256 t0 = _mm256_unpacklo_ps(a.v, b.v), t1 = _mm256_unpacklo_ps(c.v, d.v);
    const __m256 t2 = _mm256_unpackhi_ps(a.v, b.v), t3 = _mm256_unpackhi_ps(c.v, d.v);
    a.v = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    b.v = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    c.v = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    d.v = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}
#endif

} // namespace
#endif

} // namespace orvan
