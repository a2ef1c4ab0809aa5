#pragma once

// Compositing operations over premultiplied B, G, R, A pixels, numbered as BlendMode.
// Most come from the library's table; the library numbers them differently and lacks
// contrast, invert and invert-RGB, which are written here.

#include "gui/BlendMode.h"

#include <agg_color_rgba.h>
#include <agg_pixfmt_rgba.h>

namespace orvan {

namespace composite {

using Color8 = agg::rgba8;
using Order = agg::order_bgra;
using Value = agg::int8u;

// Scales a premultiplied colour by a coverage, rounding as the integer operations do.
inline void applyCover(unsigned& r, unsigned& g, unsigned& b, unsigned& a, unsigned cover)
{
    if (cover < 255) {
        r = (r * cover + 255) >> 8;
        g = (g * cover + 255) >> 8;
        b = (b * cover + 255) >> 8;
        a = (a * cover + 255) >> 8;
    }
}

// Stretches the destination's channels around its half alpha; a source of half alpha
// leaves it almost unchanged. The destination alpha stays.
inline void contrast(Value* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
{
    applyCover(sr, sg, sb, sa, cover);
    const int da = p[Order::A];
    const int d2a = da >> 1;
    const int s2a = int(sa >> 1);
    const auto channel = [&](int d, unsigned s) {
        const int v = (((d - d2a) * ((int(s) - s2a) * 2 + 255)) >> 8) + d2a;
        return Value(v < 0 ? 0 : v > da ? da : v);
    };
    p[Order::R] = channel(p[Order::R], sr);
    p[Order::G] = channel(p[Order::G], sg);
    p[Order::B] = channel(p[Order::B], sb);
}

// Dca' = (Da - Dca) x S + Dca x (1 - Sa), Da' = Sa + Da - Sa x Da, where S is the source
// alpha (invert) or the source colour (invert RGB).
inline void invertWith(Value* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa)
{
    if (sa == 0)
        return;
    const unsigned da = p[Order::A];
    const unsigned s1a = 255 - sa;
    const auto channel = [&](unsigned d, unsigned s) {
        return Value((((da - d) * s + 255) >> 8) + ((d * s1a + 255) >> 8));
    };
    p[Order::R] = channel(p[Order::R], sr);
    p[Order::G] = channel(p[Order::G], sg);
    p[Order::B] = channel(p[Order::B], sb);
    p[Order::A] = Value(sa + da - ((sa * da + 255) >> 8));
}

inline void invert(Value* p, unsigned, unsigned, unsigned, unsigned sa, unsigned cover)
{
    sa = (sa * cover + 255) >> 8;
    invertWith(p, sa, sa, sa, sa);
}

inline void invertRgb(Value* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover)
{
    applyCover(sr, sg, sb, sa, cover);
    invertWith(p, sr, sg, sb, sa);
}

// Blends a premultiplied source into p with the operation of that number.
inline void blendPremultiplied(unsigned op, Value* p, Value r, Value g, Value b, Value a,
    agg::cover_type cover)
{
    using Table = agg::comp_op_table_rgba<Color8, Order>;
    switch (op) {
    case kBlendMinus:
        agg::comp_op_rgba_minus<Color8, Order>::blend_pix(p, r, g, b, a, cover);
        return;
    case kBlendContrast:
        contrast(p, r, g, b, a, cover);
        return;
    case kBlendInvert:
        invert(p, r, g, b, a, cover);
        return;
    case kBlendInvertRgb:
        invertRgb(p, r, g, b, a, cover);
        return;
    default:
        break;
    }
    unsigned libraryOp = agg::comp_op_src_over;
    if (op <= kBlendPlus)
        libraryOp = op;
    else if (op >= kBlendMultiply && op <= kBlendExclusion)
        libraryOp = op - 1; // the library has no minus between plus and multiply
    Table::g_comp_op_func[libraryOp](p, r, g, b, a, cover);
}

} // namespace composite

// Blender for the library's custom-blend pixel format. Straight: the colour arrives with
// straight alpha (shapes); premultiplied: it arrives premultiplied (images).
template <bool Premultiplied>
struct CompositeBlender {
    using color_type = composite::Color8;
    using order_type = composite::Order;
    using value_type = composite::Value;
    using calc_type = color_type::calc_type;
    using long_type = color_type::long_type;

    static AGG_INLINE void blend_pix(unsigned op, value_type* p, value_type r, value_type g,
        value_type b, value_type a, agg::cover_type cover)
    {
        if constexpr (!Premultiplied) {
            r = color_type::multiply(r, a);
            g = color_type::multiply(g, a);
            b = color_type::multiply(b, a);
        }
        composite::blendPremultiplied(op, p, r, g, b, a, cover);
    }
};

} // namespace orvan
