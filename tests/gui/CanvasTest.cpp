/*
 * Draws shapes and images through Canvas into small in-memory buffers and checks the resulting
 * bytes. Surface owns the pixels that its canvas writes to, so a test sets clip, colours and blend
 * mode, draws, and then reads the buffer. Shapes are checked by summed coverage, plain image
 * blending byte for byte against AGG's own renderer, and the other modes against compositing
 * formulas written out in floating point or integers. Blend state stays on the canvas between
 * calls, so it has to be set before the drawing it affects.
 */
#include "gui/BlendMode.h"
#include "gui/Canvas.h"

#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace orvan {
namespace {

// A canvas over its own buffer of premultiplied B, G, R, A pixels.
struct Surface {
    int width, height;
    // The canvas draws straight into this storage, so it must not be reallocated after the
    // constructor has attached it.
    std::vector<uint8_t> pixels;
    Canvas canvas;

    Surface(int w, int h, Color fill = {0, 0, 0, 255}) : width(w), height(h), pixels(size_t(w) * h * 4)
    {
        // The buffer has its final size by now, and the attach must come before the clear, which
        // needs a target. Rows are w x 4 bytes with no padding.
        canvas.attach(pixels.data(), w, h, w * 4);
        canvas.clearAll(fill);
    }
    PixelView view() { return PixelView{pixels.data(), width, height, width * 4}; }
    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
    // Summed red coverage over the whole buffer in pixels (red 255 = one pixel).
    double redArea() const
    {
        // Byte 2 of each pixel is red. Over an opaque background without red, a pixel half covered
        // by opaque red adds about 0.5, so the sum equals the area of the shape.
        double sum = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            sum += pixels[i + 2] / 255.0;
        return sum;
    }
};

TEST(CanvasShapes, InvisibleStrokesAndFillsChangeNothing)
{
    struct Case {
        const char* what;
        // A plain function pointer, which only lambdas without captures convert to.
        void (*draw)(Canvas&);
    };
    const Case cases[] = {
        {"clear line colour", [](Canvas& c) { c.lineColor(255, 0, 0, 0); c.line(2, 2, 30, 30); }},
        {"zero width", [](Canvas& c) { c.lineColor(255, 0, 0, 255); c.lineWidth(0); c.line(2, 2, 30, 30); }},
        {"no fill, no line", [](Canvas& c) { c.noFill(); c.noLine(); c.rectangle(1, 1, 30, 30); }},
        {"clear fill, no line", [](Canvas& c) { c.fillColor(9, 9, 9, 0); c.noLine(); c.roundedRect(1, 1, 30, 30, 4, 4, 4, 4); }},
    };
    for (const Case& c : cases) {
        Surface s(32, 32);
        // The whole buffer is compared, alpha included, so even a stray one-level change along an
        // edge fails.
        const std::vector<uint8_t> before = s.pixels;
        c.draw(s.canvas);
        EXPECT_EQ(s.pixels, before) << c.what;
    }
}

TEST(CanvasShapes, ClippedRectangleHasExactEdges)
{
    Surface s(40, 40);
    // Both corners belong to the clip box, so 10 to 19 is ten pixels.
    s.canvas.clipBox(10, 10, 19, 19);
    s.canvas.noLine();
    s.canvas.fillColor(255, 0, 0, 255);
    // The rectangle reaches past the surface on all sides, so the clip box alone forms the edges.
    // They have to be hard: 255 inside, 0 outside, with no partly covered pixels between.
    s.canvas.rectangle(-5, -5, 45, 45);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            EXPECT_EQ(s.at(x, y)[2], inside ? 255 : 0) << x << "," << y;
        }
}

TEST(CanvasShapes, EmptyClipBoxLetsNothingThrough)
{
    Surface s(20, 20);
    const std::vector<uint8_t> before = s.pixels;
    // The second corner lies before the first, which means an empty box. Putting the corners in
    // order instead would open a 2 x 2 area at 11..12 and let the fill through.
    s.canvas.clipBox(12, 12, 11, 11);
    s.canvas.fillColor(255, 0, 0, 255);
    s.canvas.rectangle(0, 0, 20, 20);
    EXPECT_EQ(s.pixels, before);
}

TEST(CanvasShapes, CoverageMatchesTheArea)
{
    struct Case {
        const char* what;
        double expected;
        void (*draw)(Canvas&);
    };
    // Used only for the expected areas. The lambdas name std::numbers::pi themselves, because
    // capturing this local would stop them from converting to function pointers.
    const double pi = std::numbers::pi;
    // The ellipse starts at 0.4 and still expects its full area, so the last argument of
    // ringSector is the length of the turn, not the end angle. The rounded rectangle is 12 wide,
    // so radius 10 cannot fit and shrinks to 6; four such corners remove (4 - pi) x 36, about 31,
    // from 480. The fractional rectangle comes out right only if partly covered edge pixels add up
    // to 76.125.
    const Case cases[] = {
        {"disc r 20", pi * 400, [](Canvas& c) { c.ringSector(50.3, 49.7, 20, 20, 0, 0, 0, 2 * std::numbers::pi); }},
        {"ellipse 30 x 12", pi * 360, [](Canvas& c) { c.ringSector(50, 50, 30, 12, 0, 0, 0.4, 2 * std::numbers::pi); }},
        {"ring 25..15", pi * (625 - 225), [](Canvas& c) { c.ringSector(50, 50, 25, 25, 15, 15, 0, 2 * std::numbers::pi); }},
        {"quarter ring", pi * (900 - 100) / 4, [](Canvas& c) { c.ringSector(50, 50, 30, 30, 10, 10, 0, std::numbers::pi / 2); }},
        {"rounded 12 x 40, radius 10 (scaled to 6)", 12 * 40 - (4 - pi) * 36,
            [](Canvas& c) { c.roundedRect(20, 20, 32, 60, 10, 10, 10, 10); }},
        {"fractional rectangle", 10.5 * 7.25, [](Canvas& c) { c.rectangle(10.25, 10.5, 20.75, 17.75); }},
        {"triangle", 0.5 * 40 * 30, [](Canvas& c) {
             const float p[] = {10, 10, 50, 10, 30, 40};
             c.polygon(p, 3);
         }},
    };
    for (const Case& c : cases) {
        Surface s(100, 100);
        s.canvas.noLine();
        s.canvas.fillColor(255, 0, 0, 255);
        c.draw(s.canvas);
        // The allowance is half a percent plus half a pixel, for flattened curves and coverage
        // rounded to bytes: about 6.8 for the disc of 1257, under 0.9 for the small rectangle.
        EXPECT_NEAR(s.redArea(), c.expected, c.expected * 0.005 + 0.5) << c.what;
    }
}

TEST(CanvasShapes, StrokeCoversItsWidth)
{
    Surface s(100, 100);
    s.canvas.lineColor(255, 0, 0, 255);
    s.canvas.lineWidth(3);
    // A width of 3 around y = 30.5 spans 29 to 32, so the long edges fall on pixel borders and
    // only the caps are antialiased.
    s.canvas.line(20, 30.5, 80, 30.5);
    // 60 x 3 plus two round caps of radius 1.5.
    EXPECT_NEAR(s.redArea(), 180 + std::numbers::pi * 2.25, 1.0);
}

TEST(CanvasImages, CopyReplacesAndBlendMixes)
{
    std::vector<uint8_t> image(8 * 8 * 4);
    for (size_t i = 0; i < image.size(); i += 4) {
        image[i] = 0;       // B
        image[i + 1] = 60;  // G
        image[i + 2] = 120; // R
        image[i + 3] = 120; // A (premultiplied: straight 255, 127, 0)
    }
    const PixelView view{image.data(), 8, 8, 32};

    Surface copied(20, 20, Color{200, 200, 200, 255});
    copied.canvas.copyImage(view, 2, 2, 5, 4, 10, 10); // 4 x 3 pixels, inclusive bounds
    // Scans two pixels beyond the copied block on each side, so a block that is one row or column
    // too large is noticed.
    for (int y = 8; y < 15; ++y)
        for (int x = 8; x < 16; ++x) {
            const bool inside = x >= 10 && x < 14 && y >= 10 && y < 13;
            const uint8_t* p = copied.at(x, y);
            // The destination alpha drops from 255 to 120, which shows that the pixels were
            // replaced. Blending over an opaque surface would have kept 255.
            if (inside)
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 60, 120, 120}));
            else
                EXPECT_EQ(p[3], 255);
        }

    // Runs once with plain alpha and once with the explicit source-over mode; both have to give
    // the same mix for an opaque image at opacity 128.
    for (int opaque : {0, 1}) {
        Surface blended(20, 20, Color{200, 100, 0, 255});
        std::vector<uint8_t> solid(image.size());
        for (size_t i = 0; i < solid.size(); i += 4) {
            solid[i] = 0;
            solid[i + 1] = 0;
            solid[i + 2] = 255;
            solid[i + 3] = 255;
        }
        const PixelView red{solid.data(), 8, 8, 32};
        blended.canvas.setBlendMode(opaque ? kBlendSrcOver : kBlendAlpha);
        blended.canvas.blendImage(red, 0, 0, 7, 7, 4, 4, 128);
        const uint8_t* p = blended.at(6, 6);
        // 128 / 255 of red 255 plus the remaining 127 / 255 of 200 is about 227.6. The allowance
        // of 2 covers byte rounding.
        EXPECT_NEAR(p[2], (255 + 200) / 2, 2); // R
        EXPECT_NEAR(p[1], 100 / 2, 2);         // G
        EXPECT_EQ(p[3], 255);
        // The image starts at (4, 4), so this neighbour must keep the background.
        EXPECT_EQ(blended.at(3, 3)[2], 200);
    }
}

// Plain alpha blending of an image must give the library's own premultiplied result to the
// bit, at every opacity, for odd widths, clipped at every edge, and for pixels that are
// not properly premultiplied (colour above alpha, colour with alpha 0).
TEST(CanvasImages, PlainAlphaBlendMatchesTheLibraryToTheBit)
{
    constexpr int kW = 23, kH = 7, kSurface = 30;
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> image(kW * kH * 4);
    for (size_t i = 0; i < image.size(); i += 4) {
        // The last enumerator is the number of kinds and serves as the modulus when one is picked
        // at random.
        enum Kind : unsigned { transparent, opaque, partial, colourAboveAlpha, colourWithoutAlpha, kinds };
        // Whole rows of opaque and of transparent pixels besides the mixed ones.
        const size_t row = i / (kW * 4);
        // Uniform rows exercise runs of a single kind, where a blender may take a shortcut; the
        // other rows switch kind from pixel to pixel.
        const unsigned kind = row == 1 ? unsigned(opaque)
            : row == 2                 ? unsigned(random() % 2 ? transparent : colourWithoutAlpha)
                                       : unsigned(random() % kinds);
        const uint8_t a = kind == transparent || kind == colourWithoutAlpha ? 0 : kind == opaque ? 255 : uint8_t(random());
        const bool premultiplied = kind != colourAboveAlpha && kind != colourWithoutAlpha;
        // The modulus a + 1 keeps a premultiplied channel within 0..a. It is computed as unsigned
        // int, so alpha 255 gives 256 instead of wrapping to 0.
        for (size_t c = 0; c < 3; ++c)
            image[i + c] = premultiplied ? uint8_t(random() % (a + 1u)) : uint8_t(random());
        image[i + 3] = a;
    }
    const PixelView view{image.data(), kW, kH, kW * 4};
    std::vector<uint8_t> background(kSurface * kSurface * 4);
    // Background alpha is random too, so the destination is not properly premultiplied either.
    for (uint8_t& b : background)
        b = uint8_t(random());

    struct Placement {
        int x1, y1, x2, y2; // source, inclusive
        int x, y;           // destination of (x1, y1)
        int clip[4];        // inclusive
    };
    // The second placement is cut at the left and top, the third at the right and bottom. The
    // fourth is cut on all four sides by its clip box, which leaves 8 x 3 pixels.
    const Placement placements[] = {
        {0, 0, kW - 1, kH - 1, 3, 5, {0, 0, kSurface - 1, kSurface - 1}},
        {2, 1, 20, 6, -4, -2, {0, 0, kSurface - 1, kSurface - 1}},
        {0, 0, kW - 1, kH - 1, 20, 26, {0, 0, kSurface - 1, kSurface - 1}},
        {1, 0, 18, 5, 6, 8, {9, 9, 16, 11}},
    };
    // Each placement runs at all 256 opacities, including 0 and 255, where special handling is
    // most likely.
    for (const Placement& p : placements)
        for (unsigned cover = 0; cover < 256; ++cover) {
            Surface ours(kSurface, kSurface);
            // Both vectors have the same size, so the assignment fills the existing storage and
            // the canvas keeps pointing at it.
            ours.pixels = background;
            ours.canvas.clipBox(p.clip[0], p.clip[1], p.clip[2], p.clip[3]);
            // No blend mode has been set, so this also relies on a new canvas starting with plain
            // alpha.
            ours.canvas.blendImage(view, p.x1, p.y1, p.x2, p.y2, p.x, p.y, cover);

            std::vector<uint8_t> expected = background;
            agg::rendering_buffer target(expected.data(), kSurface, kSurface, kSurface * 4);
            agg::pixfmt_bgra32_pre targetFormat(target);
            agg::renderer_base<agg::pixfmt_bgra32_pre> renderer(targetFormat);
            renderer.clip_box(p.clip[0], p.clip[1], p.clip[2], p.clip[3]);
            agg::rendering_buffer source(image.data(), kW, kH, kW * 4);
            agg::pixfmt_bgra32_pre sourceFormat(source);
            const agg::rect_i area(p.x1, p.y1, p.x2, p.y2);
            // blend_from takes a shift, not a position. For the second placement it is -4 - 2 =
            // -6, which moves source column 2 to column -4.
            renderer.blend_from(sourceFormat, &area, p.x - p.x1, p.y - p.y1, agg::cover_type(cover));

            // Stops at the first difference, since further opacities would mostly repeat the same
            // failure.
            ASSERT_EQ(ours.pixels, expected) << "cover " << cover << " at " << p.x << ", " << p.y;
        }
}

// Standard premultiplied compositing (separable modes): the result for one channel.
double composite(int mode, double sca, double sa, double dca, double da)
{
    switch (mode) {
    case kBlendPlus:
        return std::min(sca + dca, 1.0);
    case kBlendColorDodge: {
        // Dodge works on straight colours, so both are divided by their alpha, with 0 standing in
        // where alpha is 0.
        const double cb = da > 0 ? dca / da : 0, cs = sa > 0 ? sca / sa : 0;
        // A black backdrop is tested first and stays black even under a full source. Otherwise,
        // with source 128 over 100, both opaque: 0.392 / (1 - 0.502) = 0.787, or about 201.
        const double b = cb == 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
        return sa * da * b + sca * (1 - da) + dca * (1 - sa);
    }
    case kBlendMultiply:
        return sca * dca + sca * (1 - da) + dca * (1 - sa);
    case kBlendScreen:
        return sca + dca - sca * dca;
    case kBlendSrcOver:
        return sca + dca * (1 - sa);
    default:
        return -1;
    }
}

double compositeAlpha(int mode, double sa, double da)
{
    // Plus adds and caps at 1. The other modes use the union of both coverages: alphas 200 and 128
    // give 0.784 + 0.502 - 0.394 = 0.893, or about 228.
    return mode == kBlendPlus ? std::min(sa + da, 1.0) : sa + da - sa * da;
}

TEST(CanvasCompositing, ShapesFollowTheStandardFormulas)
{
    struct Pair {
        Color source;      // straight
        Color destination; // premultiplied B, G, R, A written as r, g, b, a
    };
    const Pair pairs[] = {
        {{255, 128, 0, 255}, {40, 100, 200, 255}},
        {{200, 50, 100, 128}, {60, 60, 60, 255}},
        {{10, 250, 128, 200}, {100, 20, 0, 128}},
        {{255, 255, 255, 64}, {0, 0, 0, 0}},
        {{90, 180, 30, 255}, {90, 180, 30, 200}},
    };
    for (int mode : {int(kBlendPlus), int(kBlendColorDodge), int(kBlendMultiply), int(kBlendScreen), int(kBlendSrcOver)}) {
        for (const Pair& p : pairs) {
            Surface s(4, 4, p.destination);
            s.canvas.setBlendMode(mode);
            s.canvas.noLine();
            s.canvas.fillColor(p.source.r, p.source.g, p.source.b, p.source.a);
            // Fills the whole surface, so the pixel read below is fully covered and no edge
            // coverage enters the comparison.
            s.canvas.rectangle(0, 0, 4, 4);
            const double sa = p.source.a / 255.0, da = p.destination.a / 255.0;
            // Rounds the premultiplied source to a byte first, as an 8-bit pixel would hold it: 50
            // at alpha 128 becomes 25, not 25.1.
            const auto pre = [&](uint8_t c) { return std::round(c * p.source.a / 255.0) / 255.0; };
            const uint8_t* px = s.at(1, 1);
            const double expected[4] = {
                composite(mode, pre(p.source.b), sa, p.destination.b / 255.0, da),
                composite(mode, pre(p.source.g), sa, p.destination.g / 255.0, da),
                composite(mode, pre(p.source.r), sa, p.destination.r / 255.0, da),
                compositeAlpha(mode, sa, da),
            };
            // An allowance of 1.6 lets the 8-bit result be one level off after rounding, but not
            // two.
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(px[ch], std::clamp(expected[ch], 0.0, 1.0) * 255.0, 1.6)
                    << "mode " << mode << " channel " << ch << " source alpha " << int(p.source.a);
        }
    }
}

TEST(CanvasCompositing, OutOfRangeModesDrawAsPlainAlpha)
{
    // The reference never sets a mode, so the test also fixes that a new canvas draws in plain
    // alpha.
    Surface expected(4, 4, Color{10, 20, 30, 255});
    expected.canvas.fillColor(200, 100, 50, 128);
    expected.canvas.rectangle(0, 0, 4, 4);
    for (int mode : {-1, 29, 1000}) {
        Surface s(4, 4, Color{10, 20, 30, 255});
        s.canvas.setBlendMode(mode);
        EXPECT_EQ(s.canvas.blendMode(), kBlendAlpha);
        s.canvas.fillColor(200, 100, 50, 128);
        s.canvas.rectangle(0, 0, 4, 4);
        EXPECT_EQ(s.pixels, expected.pixels) << mode;
    }
}

TEST(CanvasCompositing, ContrastStretchesAroundHalfAlpha)
{
    // Image pixels pass the contrast operation with a grey colour (c, c, c, 255).
    struct Case {
        int grey;      // destination channel value (opaque)
        int c;         // contrast colour
        int expected;  // ((d - 127) x ((s - 127) x 2 + 255) >> 8) + 127, clamped
    };
    const auto formula = [](int d, int c) {
        // Follows the integer steps, including the multiplication of the colour by its alpha of
        // 255, which leaves it unchanged; sa >> 1 is then 127.
        const int s = (c * 255 + 255) >> 8, sa = (255 * 255 + 255) >> 8;
        // For d = 200 and c = 179 the factor is 52 x 2 + 255 = 359, and (73 x 359) >> 8 = 102
        // gives 229. Negative products shift downwards: d = 40 gives -123 and ends at 4. Colour
        // 127 is nearly neutral, turning 200 into 199, while colour 0 flattens everything to 126
        // or 127.
        const int v = (((d - 127) * ((s - (sa >> 1)) * 2 + 255)) >> 8) + 127;
        return std::clamp(v, 0, 255);
    };
    std::vector<Case> cases;
    for (int d : {0, 40, 127, 128, 200, 255})
        for (int c : {127, 179, 255, 0})
            cases.push_back({d, c, formula(d, c)});
    for (const Case& k : cases) {
        std::vector<uint8_t> image = {uint8_t(k.grey), uint8_t(k.grey), uint8_t(k.grey), 255};
        const PixelView view{image.data(), 1, 1, 4};
        Surface s(3, 3, Color{0, 0, 0, 0});
        s.canvas.setImageBlendMode(kBlendContrast);
        s.canvas.setImageBlendColor(uint8_t(k.c), uint8_t(k.c), uint8_t(k.c), 255);
        // Replaces the destination, so the bytes read back are the output of the contrast step
        // itself.
        s.canvas.setBlendMode(kBlendSrc);
        // One source pixel maps to one destination pixel at the same scale, so resampling has no
        // neighbours to mix in.
        s.canvas.transformImage(view, 0, 0, 1, 1, 1, 1, 2, 2);
        EXPECT_EQ(s.at(1, 1)[1], k.expected) << "d " << k.grey << " c " << k.c;
        EXPECT_EQ(s.at(1, 1)[3], 255);
    }
    // A clear pixel stays clear.
    std::vector<uint8_t> clear = {0, 0, 0, 0};
    Surface s(3, 3, Color{0, 0, 0, 0});
    s.canvas.setImageBlendMode(kBlendContrast);
    s.canvas.setImageBlendColor(255, 255, 255, 255);
    s.canvas.setBlendMode(kBlendSrc);
    s.canvas.transformImage(PixelView{clear.data(), 1, 1, 4}, 0, 0, 1, 1, 1, 1, 2, 2);
    EXPECT_EQ((std::vector<int>{s.at(1, 1)[0], s.at(1, 1)[3]}), (std::vector<int>{0, 0}));
}

TEST(CanvasCompositing, InvertTurnsOpaqueColoursAround)
{
    Surface s(4, 4, Color{10, 100, 250, 255});
    // The fill is black here, and each colour channel becomes 255 minus its old value while alpha
    // stays full.
    s.canvas.setBlendMode(kBlendInvert);
    s.canvas.fillColor(0, 0, 0, 255);
    s.canvas.rectangle(0, 0, 4, 4);
    const uint8_t* p = s.at(1, 1);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255 - 250, 255 - 100, 255 - 10, 255}));
}

} // namespace
} // namespace orvan
