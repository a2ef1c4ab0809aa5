/*
 * Draws shapes, images and text into a caller's pixel buffer with the AGG library. Shapes and
 * premultiplied images each have a plain alpha format and a composite format over the same buffer,
 * and blendMode picks between the two. Shape calls refill one shared path and send it through one
 * rasterizer, fill first and outline second. Text plays cached glyph scanlines into a separate
 * subpixel renderer. Call attach before drawing; it resets colours, line width, alignment,
 * clipping and blend mode, but keeps the font, the text hints and the image blend settings.
 */
#include "gui/Canvas.h"

#include "gui/BlendMode.h"
#include "gui/CompositeBlender.h"
#include "gui/FontEngine.h"
#include "gui/GlyphCache.h"
#include "gui/PremultipliedRowBlend.h"
#include "gui/SubpixelTextRenderer.h"
#include "gui/Utf8.h"

#include <agg_bezier_arc.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_converter.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <cmath>

namespace orvan {
namespace {

using ShapePlain = agg::pixfmt_bgra32;
using ShapeComposite = agg::pixfmt_custom_blend_rgba<CompositeBlender<false>, agg::rendering_buffer>;
using ImageSource = agg::pixfmt_bgra32_pre;

// The premultiplied format images are blended into with plain alpha; its rows of image
// pixels are blended by the wide row blend, with the library's results.
class ImagePlain : public agg::pixfmt_bgra32_pre {
public:
    using agg::pixfmt_bgra32_pre::pixfmt_bgra32_pre;

    // Hides the library's function of the same name. The renderer calls it through the concrete
    // format type, once for each clipped row, so it need not be virtual.
    void blend_from(const ImageSource& from, int xdst, int ydst, int xsrc, int ysrc, unsigned len,
        agg::int8u cover)
    {
        if (const agg::int8u* source = from.pix_ptr(xsrc, ysrc))
            blendPremultipliedRow(pix_ptr(xdst, ydst), source, len, cover);
    }
};
using ImageComposite = agg::pixfmt_custom_blend_rgba<CompositeBlender<true>, agg::rendering_buffer>;

// Combines every span pixel with the image blend colour (the pixel as destination) and
// then applies the colour's alpha as the image's opacity.
struct ImageBlendConverter {
    int op;
    Color color;

    // The library's span converter calls this before rendering; there is nothing to set up.
    void prepare() {}

    void generate(agg::rgba8* span, int, int, unsigned length) const
    {
        // kBlendDst keeps the destination, which here is the image pixel itself, so the whole pass
        // can be skipped.
        if (op != kBlendDst) {
            for (unsigned i = 0; i < length; ++i) {
                agg::rgba8& c = span[i];
                const unsigned a = c.a;
                agg::int8u pixel[4];
                pixel[composite::Order::R] = c.r;
                pixel[composite::Order::G] = c.g;
                pixel[composite::Order::B] = c.b;
                pixel[composite::Order::A] = c.a;
                // The blend colour is scaled by the pixel's alpha, so transparent parts of the
                // image take on no colour. At alpha 128, a colour byte of 255 becomes (255 * 128 +
                // 255) >> 8 = 128. The same formula returns the alpha itself unchanged.
                composite::blendPremultiplied(unsigned(op), pixel, agg::int8u((color.r * a + 255) >> 8),
                    agg::int8u((color.g * a + 255) >> 8), agg::int8u((color.b * a + 255) >> 8),
                    agg::int8u((a * 255 + 255) >> 8), agg::cover_full);
                c.r = pixel[composite::Order::R];
                c.g = pixel[composite::Order::G];
                c.b = pixel[composite::Order::B];
                c.a = pixel[composite::Order::A];
            }
        }
        // Full opacity must skip this step, because the shift would darken the image: 255 * 255 >>
        // 8 is 254. All four channels are scaled alike, which keeps the pixel premultiplied.
        if (color.a < 255) {
            for (unsigned i = 0; i < length; ++i) {
                agg::rgba8& c = span[i];
                c.r = agg::int8u((c.r * color.a) >> 8);
                c.g = agg::int8u((c.g * color.a) >> 8);
                c.b = agg::int8u((c.b * color.a) >> 8);
                c.a = agg::int8u((c.a * color.a) >> 8);
            }
        }
    }
};

agg::rendering_buffer viewBuffer(const PixelView& image)
{
    // Wraps the caller's pixels without copying them, so they must stay valid while the buffer is
    // in use.
    return agg::rendering_buffer(image.pixels, unsigned(image.width), unsigned(image.height), image.stride);
}

} // namespace

// Members are built from the ones above them: formats from the buffer, renderers from the formats,
// the glyph cache from the fonts. Keep the order of declaration.
struct Canvas::Impl {
    agg::rendering_buffer buffer;
    ShapePlain shapePlainFormat{buffer};
    ShapeComposite shapeCompositeFormat{buffer, kBlendSrcOver};
    ImagePlain imagePlainFormat{buffer};
    ImageComposite imageCompositeFormat{buffer, kBlendSrcOver};
    agg::renderer_base<ShapePlain> shapePlain{shapePlainFormat};
    agg::renderer_base<ShapeComposite> shapeComposite{shapeCompositeFormat};
    agg::renderer_base<ImagePlain> imagePlain{imagePlainFormat};
    agg::renderer_base<ImageComposite> imageComposite{imageCompositeFormat};
    SubpixelTextRenderer text;

    agg::path_storage path;
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    agg::span_allocator<agg::rgba8> spans;

    FontEngine fonts{kMaxFaces};
    GlyphCache glyphs{fonts, kMaxCachedFonts};

    int width = 0;
    int height = 0;
    int blendMode = kBlendAlpha;
    int imageBlendMode = kBlendDst;
    // Alpha 0 here makes transformImage produce fully transparent pixels, so a colour with some
    // alpha must be set before an image drawn that way can show.
    Color imageBlendColor{0, 0, 0, 0};
    agg::rgba8 fill{255, 255, 255, 255};
    agg::rgba8 line{0, 0, 0, 255};
    double lineWidth = 1.0;
    int alignHorizontal = kAlignLeft;
    int alignVertical = kAlignBottom;
    int textHints = FontEngine::kHintingAuto;
    int rendering = FontEngine::kRenderingLcd;

    template <class Source>
    void renderSolid(Source& source, const agg::rgba8& color)
    {
        // Drops the previous shape; otherwise its outline would be drawn again along with the new
        // one.
        rasterizer.reset();
        rasterizer.add_path(source);
        if (blendMode == kBlendAlpha)
            agg::render_scanlines_aa_solid(rasterizer, scanline, shapePlain, color);
        else
            agg::render_scanlines_aa_solid(rasterizer, scanline, shapeComposite, color);
    }

    void drawPath(bool withFill)
    {
        // Arcs are stored as Bezier curves. They are broken into straight segments first, as both
        // the rasterizer and the stroke work on segments.
        agg::conv_curve<agg::path_storage> curves(path);
        if (withFill && fill.a != 0)
            renderSolid(curves, fill);
        // The outline comes after the fill so that it lies on top. Alpha 0 is how noFill and
        // noLine switch their part off.
        if (line.a != 0 && lineWidth > 0.0) {
            agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curves);
            stroke.width(lineWidth);
            stroke.line_cap(agg::round_cap);
            stroke.line_join(agg::round_join);
            stroke.miter_limit(4.0);
            stroke.inner_miter_limit(1.01);
            renderSolid(stroke, line);
        }
    }

    void drawGlyph(const CachedGlyph& glyph, double x, double y)
    {
        if (glyph.bounds.x1 >= glyph.bounds.x2)
            return; // no ink (a space): its stored bounds are the storage's sentinels
        agg::serialized_scanlines_adaptor_aa8 adaptor;
        // The stored scanlines are relative to the glyph's origin; the adaptor shifts them to the
        // pen position while reading.
        adaptor.init(glyph.data.data(), unsigned(glyph.data.size()), x, y);
        agg::serialized_scanlines_adaptor_aa8::embedded_scanline line;
        if (!adaptor.rewind_scanlines())
            return;
        while (adaptor.sweep_scanline(line)) {
            // The iterator reads the next span's header when advanced, so it is not
            // advanced past the last one.
            auto span = line.begin();
            for (unsigned n = line.num_spans(); n; --n) {
                // A negative length marks a run with a single coverage value: -5 means five
                // columns sharing *covers. A positive length has one value for each column.
                if (span->len < 0)
                    text.blendSolidSpan(span->x, line.y(), -span->len, *span->covers);
                else
                    text.blendSpan(span->x, line.y(), span->len, span->covers);
                if (n > 1)
                    ++span;
            }
        }
    }
};

Canvas::Canvas() : impl_(std::make_unique<Impl>())
{
    impl_->rasterizer.gamma(agg::gamma_none());
}

Canvas::~Canvas() = default;

FontEngine& Canvas::fontEngine()
{
    return impl_->fonts;
}

void Canvas::attach(uint8_t* buffer, int width, int height, int stride)
{
    Impl& d = *impl_;
    // The four formats refer to this buffer object, so attaching new memory to it redirects them
    // all. The text renderer has its own attachment and must be given the same memory.
    d.buffer.attach(buffer, unsigned(width), unsigned(height), stride);
    d.text.attach(buffer, width, height, stride);
    d.width = width;
    d.height = height;
    d.lineWidth = 1.0;
    d.line = agg::rgba8(0, 0, 0, 255);
    d.fill = agg::rgba8(255, 255, 255, 255);
    d.alignHorizontal = kAlignLeft;
    d.alignVertical = kAlignBottom;
    d.fonts.setFlipY(true);
    d.rasterizer.gamma(agg::gamma_none());
    // Must follow the attachment, because the renderers cut the box to the size of the current
    // buffer. The limits are inclusive, so for a width of 100 the box ends at 99.
    clipBox(0, 0, width, height);
    setBlendMode(kBlendAlpha);
}

void Canvas::clearAll(Color color)
{
    // Fills the whole buffer, regardless of the clip box and the blend mode; the colour is stored
    // as given, not blended.
    impl_->shapePlain.clear(agg::rgba8(color.r, color.g, color.b, color.a));
}

void Canvas::clipBox(double x1, double y1, double x2, double y2)
{
    Impl& d = *impl_;
    const int ix1 = int(x1), iy1 = int(y1), ix2 = int(x2), iy2 = int(y2);
    d.shapePlain.clip_box(ix1, iy1, ix2, iy2);
    d.shapeComposite.clip_box(ix1, iy1, ix2, iy2);
    d.imagePlain.clip_box(ix1, iy1, ix2, iy2);
    d.imageComposite.clip_box(ix1, iy1, ix2, iy2);
    // Read back because the renderer has cut the box to the buffer. The text renderer counts three
    // columns to a pixel, hence the factor on x. A box entirely outside the buffer comes back
    // reversed and is passed on as an empty one.
    const agg::rect_i& box = d.shapePlain.clip_box();
    if (box.x1 <= box.x2 && box.y1 <= box.y2)
        d.text.clipBox(box.x1 * 3, box.y1, box.x2 * 3, box.y2);
    else
        d.text.clipBox(1, 1, 0, 0);
    // The rasterizer works on pixel edges: the last pixel inside the box ends at x2 + 1.
    d.rasterizer.clip_box(x1, y1, x2 + 1.0, y2 + 1.0);
}

void Canvas::setBlendMode(int mode)
{
    Impl& d = *impl_;
    // The check keeps the composite formats from receiving an operation number outside 0..28.
    d.blendMode = validBlendMode(mode);
    d.shapeCompositeFormat.comp_op(unsigned(d.blendMode));
    d.imageCompositeFormat.comp_op(unsigned(d.blendMode));
}

int Canvas::blendMode() const
{
    return impl_->blendMode;
}

void Canvas::fillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    impl_->fill = agg::rgba8(r, g, b, a);
}

void Canvas::noFill()
{
    // Text is drawn in the fill colour too, so this also stops text until fillColor is called
    // again.
    impl_->fill.a = 0;
}

void Canvas::lineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    impl_->line = agg::rgba8(r, g, b, a);
}

void Canvas::noLine()
{
    impl_->line.a = 0;
}

void Canvas::lineWidth(double width)
{
    // A width of 0 or less draws no outline.
    impl_->lineWidth = width;
}

void Canvas::setImageBlendMode(int op)
{
    impl_->imageBlendMode = validBlendMode(op);
}

void Canvas::setImageBlendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    impl_->imageBlendColor = Color{r, g, b, a};
}

void Canvas::line(double x1, double y1, double x2, double y2)
{
    Impl& d = *impl_;
    d.path.remove_all();
    d.path.move_to(x1, y1);
    d.path.line_to(x2, y2);
    // Two points enclose no area, so only the outline is drawn.
    d.drawPath(false);
}

void Canvas::rectangle(double x1, double y1, double x2, double y2)
{
    Impl& d = *impl_;
    d.path.remove_all();
    d.path.move_to(x1, y1);
    d.path.line_to(x2, y1);
    d.path.line_to(x2, y2);
    d.path.line_to(x1, y2);
    d.path.close_polygon();
    d.drawPath(true);
}

void Canvas::roundedRect(double x1, double y1, double x2, double y2, double r1, double r2, double r3, double r4)
{
    Impl& d = *impl_;
    agg::rounded_rect shape(x1, y1, x2, y2, 0.0);
    // Each corner gets the same radius in x and y, so the corners are circular as long as they
    // fit.
    shape.radius(r1, r1, r2, r2, r3, r3, r4, r4);
    // Shrinks all radii by one factor when neighbours do not fit on a side: two radii of 8 on a
    // side of 10 are scaled by 10 / 16 to 5. The radii must be set before this.
    shape.normalize_radius();
    shape.approximation_scale(2.0);
    d.path.remove_all();
    d.path.concat_path(shape);
    d.drawPath(true);
}

void Canvas::ringSector(double cx, double cy, double outerRx, double outerRy, double innerRx, double innerRy,
    double start, double sweep)
{
    Impl& d = *impl_;
    agg::bezier_arc outer(cx, cy, outerRx, outerRy, start, sweep);
    // The inner arc runs backwards, so that the path goes once around the band. With start 1 and
    // sweep 2 the outer arc runs from 1 to 3 and the inner one from 3 back to 1.
    agg::bezier_arc inner(cx, cy, innerRx, innerRy, start + sweep, -sweep);
    d.path.remove_all();
    d.path.concat_path(outer);
    // Joining draws a line from the end of the outer arc to the inner one; appending would start a
    // separate figure.
    d.path.join_path(inner);
    d.path.close_polygon();
    d.drawPath(true);
}

void Canvas::polygon(const float* points, int count)
{
    Impl& d = *impl_;
    d.path.remove_all();
    // The count is in points, each an x and a y, so 3 points read 6 floats.
    if (!points || count <= 0)
        return;
    d.path.move_to(points[0], points[1]);
    for (int i = 1; i < count; ++i)
        d.path.line_to(points[2 * i], points[2 * i + 1]);
    d.path.close_polygon();
    d.drawPath(true);
}

void Canvas::copyImage(const PixelView& image, int x1, int y1, int x2, int y2, int x, int y)
{
    if (image.isEmpty())
        return;
    const agg::rendering_buffer source = viewBuffer(image);
    agg::rect_i area(x1, y1, x2, y2);
    // The library expects a shift, not a target position: a source starting at x1 = 32 that should
    // land at x = 10 moves by -22. The source limits are inclusive. Pixels are overwritten
    // whatever the blend mode.
    impl_->imagePlain.copy_from(source, &area, x - x1, y - y1);
}

void Canvas::blendImage(const PixelView& image, int x1, int y1, int x2, int y2, int x, int y, unsigned alpha)
{
    if (image.isEmpty())
        return;
    agg::rendering_buffer source = viewBuffer(image);
    ImageSource format(source);
    agg::rect_i area(x1, y1, x2, y2);
    // Capped before the cast because a cover has 8 bits: 256 would turn into 0 and hide the image.
    const agg::cover_type cover = agg::cover_type(alpha > 255 ? 255 : alpha);
    Impl& d = *impl_;
    if (d.blendMode == kBlendAlpha)
        d.imagePlain.blend_from(format, &area, x - x1, y - y1, cover);
    else
        d.imageComposite.blend_from(format, &area, x - x1, y - y1, cover);
}

void Canvas::transformImage(const PixelView& image, int x1, int y1, int x2, int y2, double dx1, double dy1,
    double dx2, double dy2)
{
    // A source rectangle without width or height cannot be mapped onto the target, since the
    // matrix would have no inverse.
    if (image.isEmpty() || x1 == x2 || y1 == y2)
        return;
    Impl& d = *impl_;
    d.path.remove_all();
    d.path.move_to(dx1, dy1);
    d.path.line_to(dx2, dy1);
    d.path.line_to(dx2, dy2);
    d.path.line_to(dx1, dy2);
    d.path.close_polygon();

    // Three corners, top left, top right and bottom right, are enough to fix the mapping.
    const double parallelogram[6] = {dx1, dy1, dx2, dy1, dx2, dy2};
    agg::trans_affine matrix(x1, y1, x2, y2, parallelogram);
    // Rendering goes through the target pixels and looks up the source position for each, so the
    // matrix must lead from target to source.
    matrix.invert();
    using Interpolator = agg::span_interpolator_linear<>;
    Interpolator interpolator(matrix);
    agg::rendering_buffer source = viewBuffer(image);
    ImageSource format(source);
    using Generator = agg::span_image_filter_rgba_bilinear_clip<ImageSource, Interpolator>;
    Generator generator(format, agg::rgba8(0, 0, 0, 255), interpolator);
    ImageBlendConverter converter{d.imageBlendMode, d.imageBlendColor};
    agg::span_converter<Generator, ImageBlendConverter> spans(generator, converter);

    d.rasterizer.reset();
    d.rasterizer.add_path(d.path);
    // The path limits which target pixels are touched, and smooths the edges; the span chain
    // supplies their colours.
    if (d.blendMode == kBlendAlpha)
        agg::render_scanlines_aa(d.rasterizer, d.scanline, d.imagePlain, d.spans, spans);
    else
        agg::render_scanlines_aa(d.rasterizer, d.scanline, d.imageComposite, d.spans, spans);
}

void Canvas::setFont(const char* name, const uint8_t* data, size_t size, double height, int renderingType, double)
{
    Impl& d = *impl_;
    // An unknown rendering type falls back to 0. The last parameter is not used.
    d.rendering = renderingType >= 1 && renderingType <= 3 ? renderingType : 0;
    d.fonts.loadFont(name, 0, d.rendering, data, size);
    d.fonts.setHinting(d.textHints == 1 || d.textHints == 2 ? d.textHints : 0);
    d.fonts.setHeight(height);
    // For LCD rendering the glyphs are stretched horizontally by the subpixel scale, so that one
    // pixel spans several coverage columns.
    d.fonts.setWidth(d.rendering == FontEngine::kRenderingLcd ? height * FontEngine::kSubpixelScale : 0.0);
}

void Canvas::setFontWeight(double weight)
{
    impl_->fonts.setWeight(weight);
}

void Canvas::setFontInterval(double interval)
{
    impl_->fonts.setInterval(interval);
}

void Canvas::setFontWidth(double scale)
{
    impl_->fonts.setWidthScale(scale);
}

void Canvas::setTextAlignment(int horizontal, int vertical)
{
    impl_->alignHorizontal = horizontal;
    impl_->alignVertical = vertical;
}

void Canvas::setTextHints(int hints)
{
    impl_->textHints = hints;
}

double Canvas::textWidth(const char* text)
{
    if (!text)
        return 0.0;
    double width = 0.0;
    // Decoding moves the local pointer forward until it returns 0 at the end of the text.
    // Characters without a glyph add no width, just as text() does not move the pen for them.
    for (uint32_t code = decodeUtf8(text); code; code = decodeUtf8(text))
        if (const CachedGlyph* glyph = impl_->glyphs.glyph(code))
            width += glyph->advanceX;
    return width / FontEngine::kSubpixelScale;
}

double Canvas::fontHeight() const
{
    // This is the ascender alone; the part of letters below the baseline is not included.
    return impl_->fonts.ascender();
}

void Canvas::text(double x, double y, const char* text, bool roundOff, double dx, double dy)
{
    Impl& d = *impl_;
    if (!text || d.fill.a == 0 || !d.fonts.currentFace())
        return;
    double offsetX = 0.0;
    if (d.alignHorizontal == kAlignRight)
        offsetX = -textWidth(text);
    else if (d.alignHorizontal == kAlignCenter)
        offsetX = -textWidth(text) / 2.0;

    double ascent = d.fonts.ascender();
    // Vertical alignment uses the height of a capital H, so that capitals look centred. The font's
    // ascender serves only when there is no such glyph.
    if (const CachedGlyph* h = d.glyphs.glyph('H'))
        ascent = h->bounds.y2 - h->bounds.y1;
    double offsetY = 0.0;
    if (d.alignVertical == kAlignTop)
        offsetY = -ascent;
    else if (d.alignVertical == kAlignCenter)
        offsetY = -ascent / 2.0;
    // With y running downwards the shift changes sign: for top alignment and an ascent of 12, the
    // baseline lies 12 below y.
    if (d.fonts.flipY())
        offsetY = -offsetY;

    double penX = x + offsetX;
    double penY = y + offsetY;
    // The position is cut to whole pixels before dx and dy are added, so these keep their
    // fractions: x = 10.7 with dx = 0.25 gives 10.25.
    if (roundOff) {
        penX = std::trunc(penX);
        penY = std::trunc(penY);
    }
    penX += dx;
    penY += dy;
    // From here on the pen counts in thirds of a pixel: 10.25 becomes 30.75.
    if (d.rendering == FontEngine::kRenderingLcd)
        penX *= 3.0;

    d.text.setColor(Color{d.fill.r, d.fill.g, d.fill.b, d.fill.a});
    for (uint32_t code = decodeUtf8(text); code; code = decodeUtf8(text)) {
        const CachedGlyph* glyph = d.glyphs.glyph(code);
        if (!glyph)
            continue;
        d.drawGlyph(*glyph, penX, penY);
        // Cached advances are finer than the pen's units and are scaled down here. The pen keeps
        // its fraction, so rounding does not add up along the text.
        penX += glyph->advanceX / FontEngine::kOversampling;
        penY += glyph->advanceY;
    }
}

} // namespace orvan
