#include "gui/PremultipliedRowBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvan {
namespace {

constexpr unsigned kAlpha = 3; // B, G, R, A

// a x b / 255, rounded as the library rounds.
inline unsigned multiply(unsigned a, unsigned b)
{
    const unsigned t = a * b + 128;
    return ((t >> 8) + t) >> 8;
}

void blendPixel(uint8_t* d, const uint8_t* s, unsigned cover)
{
    if (s[kAlpha] == 0)
        return;
    const unsigned a = multiply(s[kAlpha], cover);
    for (unsigned c = 0; c < 4; ++c)
        d[c] = uint8_t(d[c] + multiply(s[c], cover) - multiply(d[c], a));
}

#if defined(__SSE2__)
// The same on two pixels widened to 16-bit lanes; no lane overflows (255 x 255 + 128 +
// 254 < 65536), and the result is cut to its low byte as the library's byte cast does.
struct WideBlend {
    __m128i cover;
    bool partial;
    __m128i round = _mm_set1_epi16(128);
    __m128i lowByte = _mm_set1_epi16(0xFF);
    __m128i zero = _mm_setzero_si128();
    __m128i alphaBytes = _mm_set1_epi32(int(0xFF000000u));

    __m128i multiply(__m128i a, __m128i b) const
    {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), round);
        return _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(t, 8), t), 8);
    }

    static __m128i alphas(__m128i v)
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    }

    __m128i blend(__m128i d, __m128i s) const
    {
        const __m128i transparent = _mm_cmpeq_epi16(alphas(s), zero);
        if (partial)
            s = multiply(s, cover);
        const __m128i r = _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(d, s), multiply(d, alphas(s))), lowByte);
        return _mm_or_si128(_mm_and_si128(transparent, d), _mm_andnot_si128(transparent, r));
    }

    // Opaque pixels under a partial cover all take the cover as their alpha.
    __m128i blendOpaque(__m128i d, __m128i s) const
    {
        return _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(d, multiply(s, cover)), multiply(d, cover)), lowByte);
    }

    // Four transparent pixels leave the destination, four opaque ones at full cover
    // replace it: the library's own shortcuts, taken four at a time.
    void blendFour(uint8_t* dst, const uint8_t* src) const
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i a = _mm_and_si128(s, alphaBytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF)
            return;
        const bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaBytes)) == 0xFFFF;
        if (opaque && !partial) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);
            return;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        const __m128i dLow = _mm_unpacklo_epi8(d, zero), dHigh = _mm_unpackhi_epi8(d, zero);
        const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
        const __m128i low = opaque ? blendOpaque(dLow, sLow) : blend(dLow, sLow);
        const __m128i high = opaque ? blendOpaque(dHigh, sHigh) : blend(dHigh, sHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(low, high));
    }
};
#endif

} // namespace

void blendPremultipliedRow(uint8_t* dst, const uint8_t* src, unsigned len, unsigned cover)
{
    if (cover > 255)
        cover = 255;
    if (cover == 0)
        return;
#if defined(__SSE2__)
    const WideBlend wide{_mm_set1_epi16(short(cover)), cover < 255};
    for (; len >= 4; len -= 4, dst += 16, src += 16)
        wide.blendFour(dst, src);
#endif
    for (; len > 0; --len, dst += 4, src += 4)
        blendPixel(dst, src, cover);
}

} // namespace orvan
