#pragma once

namespace orvan {

// The compositing operations as skins and views number them; kBlendAlpha (28) is plain
// alpha blending. The numbering is the kit's own and independent of the library's.
enum BlendMode : int {
    kBlendClear = 0,
    kBlendSrc,
    kBlendDst,
    kBlendSrcOver,
    kBlendDstOver,
    kBlendSrcIn,
    kBlendDstIn,
    kBlendSrcOut,
    kBlendDstOut,
    kBlendSrcAtop,
    kBlendDstAtop,
    kBlendXor,
    kBlendPlus,       // 12, the skin's "ADD"
    kBlendMinus,
    kBlendMultiply,
    kBlendScreen,
    kBlendOverlay,
    kBlendDarken,
    kBlendLighten,
    kBlendColorDodge, // 19, the skin's "COLOR_DODGE"
    kBlendColorBurn,
    kBlendHardLight,
    kBlendSoftLight,
    kBlendDifference,
    kBlendExclusion,
    kBlendContrast,   // 25
    kBlendInvert,
    kBlendInvertRgb,
    kBlendAlpha,      // 28
};

// A number outside 0..28 (from a skin, say) falls back to plain alpha.
inline int validBlendMode(int mode)
{
    return mode >= kBlendClear && mode <= kBlendAlpha ? mode : kBlendAlpha;
}

} // namespace orvan
