/*
 * Checks how a bitmap layer paints a generated picture into a drawing buffer, and how a track of
 * mouse points turns into direction letters. The picture stores each pixel's own coordinates in
 * its colour, so one byte read back from the buffer tells which source pixel landed there. What
 * was painted is found by looking for pixels that are no longer opaque black. The gesture cases
 * need no buffer: they feed points to a new recorder, compare its letters and then reset it.
 */
#include "gui/Bitmap.h"
#include "gui/BitmapLayer.h"
#include "gui/DrawContext.h"
#include "gui/GestureRecorder.h"

#include "PngBytes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace orvan {
namespace {

// A 300 x 200 opaque picture whose pixel (x, y) is (x, y, 7) (bytes wrap).
const Bitmap& picture()
{
    static const std::vector<uint8_t> png = [] {
        std::vector<uint8_t> raw;
        for (int y = 0; y < 200; ++y) {
            // Each row of PNG data begins with its filter type; 0 means the samples follow
            // unchanged.
            raw.push_back(0);
            for (int x = 0; x < 300; ++x)
                raw.insert(raw.end(), {uint8_t(x), uint8_t(y), 7, 255});
        }
        // 8 bits per sample and colour type 6, which is RGBA, to match the four bytes pushed for
        // each pixel.
        return test::makePng(300, 200, 8, 6, raw);
    }();
    static const Bitmap bitmap("picture", png.data(), png.size(), nullptr);
    return bitmap;
}

// Bounding box of the pixels that differ from opaque black, with right and bottom exclusive: a
// lone pixel (3, 4) gives {3, 4, 4, 5}. If nothing differs, the inverted start rectangle comes
// back, and the "touching only" case expects exactly those numbers. The picture's constant blue of
// 7 makes even its pixel (0, 0) count as drawn.
Rect changedArea(const PixelView& view)
{
    Rect r{10000, 10000, -10000, -10000};
    const uint32_t black = 0xFF000000u;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            if (std::memcmp(view.at(x, y), &black, 4) != 0)
                r = Rect{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    return r;
}

TEST(BitmapLayer, DrawsOnlyTheOverlapWithTheArea)
{
    const Point offset{20, 30};
    struct Case {
        const char* what;
        bool useArea;
        Rect area;
        Rect drawn;
    };
    // The layer covers {100, 50, 200, 150}, so the first area leaves {150, 50, 200, 100}. An empty
    // area acts like no area and draws the whole layer. The last area starts at x = 200, the
    // layer's exclusive right edge, so they share no pixel.
    const Case cases[] = {
        {"overlap", true, {150, 0, 300, 100}, {150, 50, 200, 100}},
        {"no area", false, {}, {100, 50, 200, 150}},
        {"empty area", true, {5, 5, 5, 9}, {100, 50, 200, 150}},
        {"touching only", true, {200, 0, 300, 50}, {10000, 10000, -10000, -10000}},
    };
    for (const Case& c : cases) {
        DrawContext dc(Rect{0, 0, 320, 240}, nullptr);
        BitmapLayer layer(Rect{100, 50, 200, 150}, &picture(), &offset);
        layer.draw(dc, c.useArea ? &c.area : nullptr);
        EXPECT_EQ(changedArea(dc.backView()), c.drawn) << c.what;
        if (c.drawn.isEmpty())
            continue;
        // The layer's pixel (x, y) shows the picture at offset + (x - left, y - top).
        const uint8_t* p = dc.backView().at(c.drawn.left, c.drawn.top);
        // Byte 2 is red, which holds the picture's x: in the overlap case 20 + 150 - 100 = 70.
        // Byte 1 is green, its y: 30 + 50 - 50 = 30.
        EXPECT_EQ(p[2], uint8_t(offset.x + c.drawn.left - 100)) << c.what;
        EXPECT_EQ(p[1], uint8_t(offset.y + c.drawn.top - 50)) << c.what;
    }
}

TEST(BitmapLayer, OpacityBlendModeAndMissingBitmap)
{
    DrawContext dc(Rect{0, 0, 320, 240}, nullptr);
    BitmapLayer clear(Rect{0, 0, 50, 50}, &picture(), nullptr);
    clear.setOpacity(0.0f);
    clear.draw(dc, nullptr);
    BitmapLayer none(Rect{0, 0, 50, 50}, nullptr, nullptr);
    none.draw(dc, nullptr);
    EXPECT_TRUE(changedArea(dc.backView()).isEmpty());

    BitmapLayer added(Rect{0, 0, 50, 50}, &picture(), nullptr);
    EXPECT_EQ(added.blendMode(), kBlendAlpha);
    added.setBlendMode(kBlendPlus);
    dc.setDrawColor(Color{100, 0, 0, 255});
    dc.fillRect(0, 0, 50, 50, 0, 0);
    added.setOpacity(0.5f);
    added.draw(dc, nullptr);
    EXPECT_NEAR(dc.backView().at(10, 0)[2], 105, 1); // 100 + 10 x 0.5
    EXPECT_EQ(dc.canvas()->blendMode(), kBlendPlus); // stays set for the frame to reset

    // An opaque picture at full opacity is copied, whatever the blend mode.
    added.setOpacity(1.0f);
    // Red was about 105 before this draw, so adding would give about 115; a plain copy leaves the
    // picture's own 10.
    added.draw(dc, nullptr);
    EXPECT_EQ(dc.backView().at(10, 0)[2], 10);
}

TEST(GestureRecorder, DirectionsBecomeLetters)
{
    struct Case {
        std::vector<std::pair<int, int>> path;
        const char* letters;
    };
    // Ten rounds of a square with 30-pixel sides, in the order right, down, left, up.
    std::vector<std::pair<int, int>> circles;
    for (int i = 0; i < 40; ++i) {
        const int corner = i % 4;
        circles.push_back({corner == 1 || corner == 2 ? 130 : 100, corner >= 2 ? 130 : 100});
    }
    // A direction needs 8 pixels on one axis, counted from the last point that was used: 5 is too
    // few, 5 + 5 is enough. A direction that repeats the previous letter adds nothing, so two
    // moves right and one down give "RD".
    const Case cases[] = {
        {{{100, 100}, {130, 100}, {130, 130}}, "RD"},
        {{{100, 100}, {130, 100}, {160, 100}, {160, 130}}, "RD"},
        {{{100, 100}, {105, 100}}, ""},
        {{{100, 100}, {105, 100}, {110, 100}}, "R"},              // small moves add up
        {{{100, 100}, {100, 90}, {80, 90}, {80, 120}}, "ULD"},
        {{{100, 100}, {108, 107}}, "R"},                          // dx / dy >= 1
        {{{100, 100}, {107, 108}}, "D"},
        {{{100, 100}, {92, 100}}, "L"},                           // exactly the threshold
        {{{100, 100}, {107, 93}}, ""},                            // both just below it
        {circles, "RDLURDL"},                                     // stops at seven
    };
    for (const Case& c : cases) {
        GestureRecorder g;
        for (auto [x, y] : c.path)
            g.track(x, y);
        EXPECT_STREQ(g.letters(), c.letters);
        EXPECT_EQ(g.length(), int(std::strlen(c.letters)));
        g.reset();
        EXPECT_EQ(g.length(), 0);
        EXPECT_STREQ(g.letters(), "");
    }
}

} // namespace
} // namespace orvan
