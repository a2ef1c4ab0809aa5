/*
 * Exercises DrawContext from drawing calls to the window. Drawing goes to a back buffer and widens
 * a dirty area, flush() sends that area on, and HeadlessBlitTarget records each transfer so that
 * its rectangles can be checked. Contexts built with a null target are used where only the back
 * buffer matters. Most checks compare regions of that buffer with a reference or count the pixels
 * that differ from the opaque black it starts with.
 */
#include "gui/Bitmap.h"
#include "gui/BlendMode.h"
#include "gui/DrawContext.h"
#include "gui/HeadlessBlitTarget.h"

#include "PngBytes.h"
#include "PngFixtures.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvan {
namespace {

// A 64 x 64 PNG whose pixel (x, y) is (4x, 4y, 200, alpha).
std::vector<uint8_t> gradientPng(uint8_t alpha)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < 64; ++y) {
        // Each PNG row begins with a filter byte; 0 means that the samples follow unchanged.
        raw.push_back(0);
        for (int x = 0; x < 64; ++x)
            raw.insert(raw.end(), {uint8_t(4 * x), uint8_t(4 * y), 200, alpha});
    }
    return test::makePng(64, 64, 8, 6, raw);
}

bool sameRegion(const PixelView& a, int ax, int ay, const PixelView& b, int bx, int by, int w, int h)
{
    // Goes row by row because the two views may have different strides. Nothing is clipped, so the
    // region must lie inside both views.
    for (int y = 0; y < h; ++y)
        if (std::memcmp(a.at(ax, ay + y), b.at(bx, by + y), size_t(w) * 4) != 0)
            return false;
    return true;
}

int changedPixels(const PixelView& view, uint32_t background)
{
    int count = 0;
    // Compares all four bytes, so a pixel whose alpha alone changed is counted as well.
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            count += std::memcmp(view.at(x, y), &background, 4) != 0;
    return count;
}

// On a little-endian machine this lies in memory as 0, 0, 0, 255, which is B, G, R, A for opaque
// black.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

TEST(DrawContextBitmaps, WholePixelsCopyOtherwiseResample)
{
    const std::vector<uint8_t> png = gradientPng(255);
    const Bitmap bitmap("gradient", png.data(), png.size(), nullptr);
    ASSERT_FALSE(bitmap.hasTransparency());

    DrawContext copied(Rect{0, 0, 100, 100}, nullptr);
    // An opaque bitmap, whole-pixel position, equal size, full alpha and neutral contrast 0.5
    // together must give an exact copy, byte for byte.
    copied.drawBitmap(&bitmap, RectF{10, 10, 42, 42}, Rect{0, 0, 32, 32}, 1.0f, 0.5f);
    EXPECT_TRUE(sameRegion(copied.backView(), 10, 10, bitmap.view(), 0, 0, 32, 32));
    EXPECT_EQ(changedPixels(copied.backView(), kOpaqueBlack), 32 * 32);
    // For bitmaps the dirty area is the destination itself, with right and bottom excluded.
    EXPECT_EQ(copied.dirtyArea(), (Rect{10, 10, 42, 42}));

    struct Case {
        const char* what;
        RectF destination;
        float contrast;
    };
    // Each case breaks just one condition of the exact copy, so each one alone must be enough to
    // leave that path.
    const Case resampled[] = {
        {"half-pixel position", {10.5f, 10, 42.5f, 42}, 0.5f},
        {"other size", {10, 10, 50, 42}, 0.5f},
        {"hover contrast", {10, 10, 42, 42}, 0.7f},
    };
    for (const Case& c : resampled) {
        DrawContext dc(Rect{0, 0, 100, 100}, nullptr);
        dc.drawBitmap(&bitmap, c.destination, Rect{0, 0, 32, 32}, 1.0f, c.contrast);
        EXPECT_FALSE(sameRegion(dc.backView(), 10, 10, bitmap.view(), 0, 0, 32, 32)) << c.what;
        // Guards against passing because nothing was drawn: more than 900 of roughly 1024 pixels
        // have to change.
        EXPECT_GT(changedPixels(dc.backView(), kOpaqueBlack), 30 * 30) << c.what;
    }

    // The hover contrast pushes channels away from the middle.
    DrawContext hover(Rect{0, 0, 100, 100}, nullptr);
    // Pixel (12, 12) shows source pixel (2, 2), with red 8 and blue 200, one on each side of the
    // middle.
    hover.drawBitmap(&bitmap, RectF{10, 10, 42, 42}, Rect{0, 0, 32, 32}, 1.0f, 0.7f);
    EXPECT_LT(hover.backView().at(12, 12)[2], bitmap.view().at(2, 2)[2]); // dark red darker
    EXPECT_GT(hover.backView().at(12, 12)[0], bitmap.view().at(2, 2)[0]); // bright blue brighter
}

TEST(DrawContextBitmaps, AlphaAndTransparencyBlend)
{
    const std::vector<uint8_t> opaque = gradientPng(255);
    const std::vector<uint8_t> translucent = gradientPng(128);
    const Bitmap solid("a", opaque.data(), opaque.size(), nullptr);
    const Bitmap glass("b", translucent.data(), translucent.size(), nullptr);
    struct Case {
        const Bitmap* bitmap;
        float alpha;
        int expectedRed; // at source (20, 0), red 80, over opaque black
    };
    // Red 80 is halved either by the drawing alpha of 0.5 or by the bitmap's own alpha, 80 x 128 /
    // 255 = 40. Drawing alphas outside 0..1 are clamped, so -3 draws nothing and 7 draws at full
    // strength.
    const Case cases[] = {{&solid, 1.0f, 80}, {&solid, 0.5f, 40}, {&glass, 1.0f, 40}, {&solid, 0.0f, 0},
        {&solid, -3.0f, 0}, {&solid, 7.0f, 80}};
    for (const Case& c : cases) {
        DrawContext dc(Rect{0, 0, 64, 64}, nullptr);
        dc.drawBitmapAt(c.bitmap, Rect{0, 0, 64, 64}, c.alpha, 0.5f, Point{0, 0});
        EXPECT_NEAR(dc.backView().at(20, 0)[2], c.expectedRed, 1) << c.alpha;
        // Blending over an opaque buffer must leave it opaque, even with a translucent bitmap.
        EXPECT_EQ(dc.backView().at(20, 0)[3], 255);
    }
    // A bitmap without pixels draws nothing.
    const Bitmap broken("broken", opaque.data(), 20, nullptr);
    DrawContext dc(Rect{0, 0, 64, 64}, nullptr);
    // Twenty bytes are too few for a picture, so this bitmap has an empty view. Both it and the
    // null pointer below must be skipped.
    dc.drawBitmapAt(&broken, Rect{0, 0, 64, 64}, 1.0f, 0.5f, Point{0, 0});
    dc.drawBitmapAt(nullptr, Rect{0, 0, 64, 64}, 1.0f, 0.5f, Point{0, 0});
    EXPECT_EQ(changedPixels(dc.backView(), kOpaqueBlack), 0);
}

TEST(DrawContextDirty, FlushCopiesOnlyWhatChangedSinceTheLastFlush)
{
    HeadlessBlitTarget window(100, 100);
    DrawContext dc(Rect{0, 0, 100, 100}, &window);
    dc.setDrawColor(Color{255, 0, 0, 255});
    dc.fillRect(10, 10, 20, 20, 0, 0);
    dc.fillRect(50, 5, 60, 8, 0, 0);
    dc.flush(true);
    ASSERT_EQ(window.calls().size(), 1u);
    // Both rectangles merge into one transfer covering their union, (10, 5) to (60, 20). Filled
    // shapes add one pixel at the right and bottom, which gives 61 and 21.
    EXPECT_EQ(window.calls()[0].source, (Rect{10, 5, 61, 21}));
    // The flush also brings the front view up to date, not just the window.
    EXPECT_EQ(dc.frontView().at(15, 15)[2], 255);

    dc.fillRect(70, 70, 80, 75, 0, 0);
    dc.flush(true);
    ASSERT_EQ(window.calls().size(), 2u);
    // Starts afresh at the new rectangle, which shows that the first flush reset the dirty area.
    EXPECT_EQ(window.calls()[1].source, (Rect{70, 70, 81, 76}));

    dc.flush(true); // nothing drawn since
    EXPECT_EQ(window.calls().size(), 2u);

    // The flushed area is limited by the clip rectangle; text adds no dirty area.
    dc.setClipRect(0, 0, 30, 30);
    // Unclipped, this would mark the area up to 91. The clip rectangle cuts it to 30 in both
    // directions.
    dc.fillRect(20, 20, 90, 90, 0, 0);
    dc.drawText("x", Rect{0, 0, 50, 50}, 0, true);
    dc.flush(true);
    ASSERT_EQ(window.calls().size(), 3u);
    // The text box began at (0, 0), so the left and top edges of 20 show that text did not widen
    // the area.
    EXPECT_EQ(window.calls()[2].source, (Rect{20, 20, 30, 30}));
    EXPECT_EQ(window.view().at(25, 25)[2], 255);
}

TEST(DrawContextDirty, ClipRectangleExcludesItsRightAndBottom)
{
    DrawContext dc(Rect{0, 0, 40, 40}, nullptr);
    // Covers pixels 10 to 19, 100 in all. Canvas::clipBox differs, as it includes its second
    // corner.
    dc.setClipRect(10, 10, 20, 20);
    dc.setDrawColor(Color{0, 255, 0, 255});
    dc.fillRect(0, 0, 40, 40, 0, 0);
    EXPECT_EQ(changedPixels(dc.backView(), kOpaqueBlack), 100);
    EXPECT_EQ(dc.backView().at(19, 19)[1], 255);
    EXPECT_EQ(dc.backView().at(20, 19)[1], 0);
}

TEST(DrawContextShapes, CornerBitsPickTheRoundCorners)
{
    struct Case {
        float radius;
        int corners;
        bool roundTopLeft, roundTopRight, roundBottomRight, roundBottomLeft;
    };
    // Bits 1 and 8 together round the left corners, 2 and 4 the right ones. A radius of 0.05
    // counts as none, even with all four bits set.
    const Case cases[] = {
        {5, 0, false, false, false, false},
        {5, 9, true, false, false, true},
        {5, 15, true, true, true, true},
        {0.05f, 15, false, false, false, false},
        {5, 6, false, true, true, false},
    };
    for (const Case& c : cases) {
        DrawContext dc(Rect{0, 0, 40, 40}, nullptr);
        dc.setDrawColor(Color{255, 255, 255, 255});
        dc.fillRect(10, 10, 30, 30, c.radius, c.corners);
        // With radius 5 the outermost pixel of a round corner lies wholly outside the arc and
        // stays black; in a square corner it is filled. Half brightness separates the two.
        const auto corner = [&](int x, int y) { return dc.backView().at(x, y)[0] < 128; };
        EXPECT_EQ(corner(10, 10), c.roundTopLeft) << c.corners;
        EXPECT_EQ(corner(29, 10), c.roundTopRight) << c.corners;
        EXPECT_EQ(corner(29, 29), c.roundBottomRight) << c.corners;
        EXPECT_EQ(corner(10, 29), c.roundBottomLeft) << c.corners;
        EXPECT_EQ(dc.backView().at(20, 20)[0], 255);
    }
}

TEST(DrawContextShapes, PolygonsAreMovedAndLimited)
{
    DrawContext dc(Rect{0, 0, 60, 60}, nullptr);
    dc.setDrawColor(Color{255, 255, 255, 255});
    const float square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    dc.fillPolygon(square, 4, 20, 30);
    // The square ends at (30, 40) after the move, plus the extra pixel that filled shapes get.
    EXPECT_EQ(dc.dirtyArea(), (Rect{20, 30, 31, 41}));
    // The count is exactly 10 x 10, so the extra dirty pixel is never painted and the edges are
    // not smeared.
    EXPECT_EQ(changedPixels(dc.backView(), kOpaqueBlack), 100);

    // More points than the context holds: only the first 4096 are drawn.
    std::vector<float> many;
    // The first 4096 points zigzag along y = 5 and the rest lie at y = 55, so one point too many
    // would pull the dirty area down.
    for (int i = 0; i < 5000; ++i)
        many.insert(many.end(), {float(i % 2 ? 50 : 40), float(i < 4096 ? 5 : 55)});
    DrawContext big(Rect{0, 0, 60, 60}, nullptr);
    big.setDrawColor(Color{255, 255, 255, 255});
    big.framePolygon(many.data(), int(many.size() / 2), 0, 0);
    // Bottom 6 is y = 5 plus the extra pixel; a point past the limit would make it 56.
    EXPECT_EQ(big.dirtyArea(), (Rect{40, 5, 51, 6}));
}

TEST(DrawContextText, FontSlotsAndAlignment)
{
    // Needs this font installed at this path; without it the test fails here.
    const std::vector<uint8_t> font = test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    // Builds a fresh context each time so that no font or text state carries over. It uses EXPECT
    // because gtest's ASSERT macros can only be used in functions that return void.
    const auto render = [&](int registerSlot, int useSlot, int alignment) {
        auto dc = std::make_unique<DrawContext>(Rect{0, 0, 120, 30}, nullptr);
        EXPECT_TRUE(dc->registerFont(registerSlot, "Sans", font.data(), font.size()));
        dc->setFontColor(0xFFFFFFFFu);
        dc->setFont(useSlot, 14, 0, 0, 1);
        dc->drawText("Cutoff", Rect{0, 0, 101, 21}, alignment, true);
        return dc;
    };
    const auto reference = render(0, 0, 2);
    EXPECT_GT(changedPixels(reference->backView(), kOpaqueBlack), 20);
    // This inverted rectangle is the empty dirty area: the first shape's edges win each minimum
    // and maximum. Text leaves it untouched.
    EXPECT_EQ(reference->dirtyArea(), (Rect{10000, 10000, -10000, -10000}));

    // Slot 15 holds the sixteenth font; an index outside 0..15 draws with slot 0.
    for (auto [registered, used] : {std::pair{15, 15}, std::pair{0, -1}, std::pair{0, 16}}) {
        // Using the same font from another slot, or through the fallback to slot 0, must give the
        // same pixels.
        const auto dc = render(registered, used, 2);
        EXPECT_TRUE(sameRegion(dc->backView(), 0, 0, reference->backView(), 0, 0, 120, 30)) << used;
    }
    DrawContext dc(Rect{0, 0, 10, 10}, nullptr);
    // Registering is stricter than drawing: an index outside 0..15 is refused here, while setFont
    // falls back to slot 0.
    EXPECT_FALSE(dc.registerFont(16, "x", font.data(), font.size()));
    EXPECT_FALSE(dc.registerFont(-1, "x", font.data(), font.size()));

    // Centred in (0, 0, 101, 21): the same as the canvas's own centred text at (50, 10).
    Canvas& canvas = *reference->canvas();
    std::vector<uint8_t> pixels(120 * 30 * 4);
    // Points the reference's canvas at a local buffer while it keeps the font and size chosen in
    // render(). What follows no longer reaches the reference's back buffer.
    canvas.attach(pixels.data(), 120, 30, 480);
    canvas.clearAll(Color{0, 0, 0, 255});
    canvas.fillColor(255, 255, 255, 255);
    canvas.setTextAlignment(Canvas::kAlignCenter, Canvas::kAlignCenter);
    // The centre comes from whole-number halves: 101 / 2 = 50 and 21 / 2 = 10.
    canvas.text(50, 10, "Cutoff", true, 0, 0);
    const auto again = render(0, 0, 2);
    EXPECT_TRUE(sameRegion(again->backView(), 0, 0, PixelView{pixels.data(), 120, 30, 480}, 0, 0, 120, 30));

    // Other alignments, an unknown alignment and a clear font colour.
    EXPECT_FALSE(sameRegion(render(0, 0, 0)->backView(), 0, 0, again->backView(), 0, 0, 120, 30));
    // Alignment 3 is unknown and draws nothing, rather than falling back to another alignment.
    EXPECT_EQ(changedPixels(render(0, 0, 3)->backView(), kOpaqueBlack), 0);
    auto clear = render(0, 0, 2);
    DrawContext quiet(Rect{0, 0, 120, 30}, nullptr);
    quiet.registerFont(0, "Sans", font.data(), font.size());
    // The top byte is alpha, so this is a fully clear white.
    quiet.setFontColor(0x00FFFFFFu);
    quiet.drawText("Cutoff", Rect{0, 0, 101, 21}, 2, true);
    EXPECT_EQ(changedPixels(quiet.backView(), kOpaqueBlack), 0);
    const int rounded = quiet.textWidth("Cutoff");
    // Adding 0.99 before the cut rounds up to whole pixels: 41.2 becomes 42, while exactly 41
    // stays 41.
    EXPECT_EQ(rounded, int(quiet.canvas()->textWidth("Cutoff") + 0.99));
    EXPECT_GT(rounded, 30);
}

TEST(DrawContextBlit, ZoomWidensToWholeSteps)
{
    struct Case {
        float zoom;
        Rect rect;
        Rect source;
        Rect window;
    };
    // The rectangle grows outwards to multiples of the smallest source step that gives whole
    // window pixels, so that scaled edges meet without gaps. Zoom 1.5 has step 2, as 2 x 1.5 = 3,
    // and 1..5 becomes 0..6 and then 0..9. Zoom 1.25 has step 4, so 3..9 becomes 0..12 and then
    // 0..15. Zoom 3 uses a step of 1, and zoom 0.25 is shown at full size.
    const Case cases[] = {
        {1.5f, {1, 1, 5, 5}, {0, 0, 6, 6}, {0, 0, 9, 9}},
        {2.0f, {1, 1, 5, 5}, {1, 1, 5, 5}, {2, 2, 10, 10}},
        {1.25f, {3, 5, 9, 9}, {0, 4, 12, 12}, {0, 5, 15, 15}},
        {0.75f, {3, 5, 9, 9}, {0, 4, 12, 12}, {0, 3, 9, 9}},
        {3.0f, {1, 2, 4, 5}, {1, 2, 4, 5}, {3, 6, 12, 15}}, // the step would be 0
        {4.0f, {0, 0, 2, 2}, {0, 0, 2, 2}, {0, 0, 8, 8}},
        {0.25f, {0, 0, 4, 4}, {0, 0, 4, 4}, {0, 0, 4, 4}},  // the ratio would be 0
    };
    for (const Case& c : cases) {
        HeadlessBlitTarget window(400, 400);
        DrawContext dc(Rect{0, 0, 100, 100}, &window);
        dc.setZoom(c.zoom);
        dc.setSmoothing(true);
        // Nothing has been drawn, yet the transfer happens: blit() takes its rectangle as given,
        // while flush() depends on the dirty area.
        dc.blit(c.rect);
        ASSERT_EQ(window.calls().size(), 1u);
        EXPECT_EQ(window.calls()[0].source, c.source) << c.zoom;
        EXPECT_EQ(window.calls()[0].window, c.window) << c.zoom;
        EXPECT_TRUE(window.calls()[0].smooth);
    }
    HeadlessBlitTarget window(100, 100);
    DrawContext plain(Rect{0, 0, 100, 100}, &window);
    plain.setSmoothing(true);
    plain.blit(Rect{3, 4, 5, 6});
    ASSERT_EQ(window.calls().size(), 1u);
    EXPECT_EQ(window.calls()[0].window, (Rect{3, 4, 5, 6}));
    // Smoothing was requested, but without a zoom there is nothing to scale, so it is not passed
    // on.
    EXPECT_FALSE(window.calls()[0].smooth);
}

TEST(DrawContextBlit, WithoutABufferNothingHappens)
{
    HeadlessBlitTarget window(10, 10);
    // An empty size gives a context without canvas or pixels. The calls below must all return
    // quietly, and neither flush() nor blit() may reach the window.
    DrawContext dc(Rect{0, 0, 0, 0}, &window);
    EXPECT_FALSE(dc.hasCanvas());
    dc.setDrawColor(Color{255, 255, 255, 255});
    dc.fillRect(0, 0, 5, 5, 0, 0);
    dc.drawText("x", Rect{0, 0, 5, 5}, 0, false);
    dc.setBlendMode(kBlendPlus);
    dc.flush(true);
    dc.blit(Rect{0, 0, 5, 5});
    EXPECT_TRUE(window.calls().empty());
    EXPECT_EQ(dc.getPixels(), nullptr);
}

} // namespace
} // namespace orvan
