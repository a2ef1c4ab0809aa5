/*
 * Checks how Bitmap turns PNG bytes, or a path when no bytes are given, into premultiplied B, G,
 * R, A pixels, and how it derives its size, name, tint and frame positions. Expected colours come
 * from fixture tables or worked cases; pixelAt() reads what was stored as four ints, so both sides
 * compare directly. A refused picture shows as an empty view. Damaged and oversized input is made
 * by patching a good file or by building one with makePng().
 */
#include "gui/Bitmap.h"

#include "PngBytes.h"
#include "PngFixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace orvan {
namespace {

using test::Rgba;

// B, G, R, A premultiplied as the bitmap stores a straight colour.
std::array<int, 4> premultiplied(Rgba c)
{
    if (c.a == 0)
        return {0, 0, 0, 0};
    // Integer division rounds down and the comparison is exact, so the decoder has to floor as
    // well: a channel of 200 at alpha 128 gives 25600 / 255 = 100.
    return {c.b * c.a / 255, c.g * c.a / 255, c.r * c.a / 255, c.a};
}

std::array<int, 4> pixelAt(const Bitmap& bitmap, int x, int y)
{
    // Needs a view that holds pixels and a position inside it. The bytes widen to int so that a
    // failed comparison prints numbers rather than characters.
    const uint8_t* p = bitmap.view().at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

struct Variant {
    const char* file;
    bool transparent;
    // Gives the straight colour for a row-major pixel index; the test premultiplies it before
    // comparing.
    std::function<Rgba(int index)> expected;
};

Rgba fixtureRgba(int i) { return test::kFixtureRgba[size_t(i)]; }
// These files carry no alpha, so the table's alpha is replaced by 255 and the colours come through
// unscaled.
Rgba fixtureRgb(int i) { Rgba c = test::kFixtureRgba[size_t(i)]; c.a = 255; return c; }
Rgba fixtureGrey(int i) { const int g = test::kFixtureGrey[size_t(i)]; return {g, g, g, 255}; }
// Two-bit samples run from 0 to 3, and 85 spreads them over the byte range: 0, 85, 170, 255.
Rgba fixtureGrey2(int i) { const int g = test::kFixtureGrey2[size_t(i)] * 85; return {g, g, g, 255}; }
Rgba fixtureGreyAlpha(int i)
{
    const int g = test::kFixtureGrey[size_t(i)];
    return {g, g, g, test::kFixtureGreyAlpha[size_t(i)]};
}
Rgba fixtureGreyWhiteClear(int i)
{
    const int g = test::kFixtureGrey[size_t(i)];
    // One grey value, 255, is marked clear in the file. After premultiplying, such a pixel is
    // expected as four zeros, not as white with alpha 0.
    return {g, g, g, g == 255 ? 0 : 255};
}

TEST(BitmapDecode, EveryVariantGivesThePremultipliedPattern)
{
    const Variant variants[] = {
        {"rgba8.png", true, fixtureRgba},
        {"rgba16.png", true, fixtureRgba}, // high bytes kept: 0xFF00 stays 255
        {"rgba8_interlaced.png", true, fixtureRgba},
        {"rgb8.png", false, fixtureRgb},
        {"palette.png", false, fixtureRgb},
        {"palette_trns.png", true, fixtureRgba},
        {"palette_trns_interlaced.png", true, fixtureRgba},
        {"grey8.png", false, fixtureGrey},
        {"grey2.png", false, fixtureGrey2},
        {"grey8_trns.png", true, fixtureGreyWhiteClear},
        {"greyalpha8.png", true, fixtureGreyAlpha},
        {"greyalpha16.png", true, fixtureGreyAlpha},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        const std::vector<uint8_t> png = test::readFile(test::dataPath(v.file));
        // A missing fixture stops the test here, before an empty buffer is taken for a decoding
        // failure.
        ASSERT_FALSE(png.empty());
        const Bitmap bitmap(v.file, png.data(), png.size(), nullptr);
        ASSERT_FALSE(bitmap.view().isEmpty());
        EXPECT_EQ(bitmap.width(), test::kFixtureWidth);
        EXPECT_EQ(bitmap.height(), test::kFixtureHeight);
        // Rows are packed without padding, four bytes per pixel, whatever the depth or colour type
        // of the file.
        EXPECT_EQ(bitmap.view().stride, test::kFixtureWidth * 4);
        EXPECT_EQ(bitmap.hasTransparency(), v.transparent);
        for (int i = 0; i < test::kFixtureWidth * test::kFixtureHeight; ++i)
            EXPECT_EQ(pixelAt(bitmap, i % test::kFixtureWidth, i / test::kFixtureWidth),
                premultiplied(v.expected(i)))
                << "pixel " << i;
    }
}

TEST(BitmapDecode, HalfAlphaPixelIsFlooredPerChannel)
{
    const std::vector<uint8_t> png = test::readFile(test::dataPath("rgba8.png"));
    const Bitmap bitmap("x", png.data(), png.size(), nullptr);
    EXPECT_EQ(pixelAt(bitmap, 0, 0), (std::array<int, 4>{25, 50, 100, 128}));
}

TEST(BitmapDecode, ReadsTheFileWhenNoDataIsGiven)
{
    // A null pointer with size 0 makes the first argument a path to load; with data present it
    // only supplies the name.
    const Bitmap fromFile(test::dataPath("palette_trns.png").c_str(), nullptr, 0, nullptr);
    ASSERT_FALSE(fromFile.view().isEmpty());
    EXPECT_STREQ(fromFile.name(), "palette_trns");
    // Index 9 is row 2, column 1 of a picture four pixels wide: 2 x 4 + 1.
    EXPECT_EQ(pixelAt(fromFile, 1, 2), premultiplied(test::kFixtureRgba[9]));

    const Bitmap missing(test::dataPath("no-such-picture.png").c_str(), nullptr, 0, nullptr);
    EXPECT_TRUE(missing.view().isEmpty());
    EXPECT_EQ(missing.width(), 0);
    EXPECT_EQ(missing.height(), 0);
}

TEST(BitmapDecode, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> png = test::readFile(test::dataPath("rgba8_interlaced.png"));
    // Runs up to one byte short of the full file, so a picture lacking just the tail of its last
    // chunk is refused too, although its pixel data is already complete.
    for (size_t length = 0; length < png.size(); ++length) {
        // A copy of exactly that length, so a read past the end shows under the sanitizer.
        const std::vector<uint8_t> cut(png.begin(), png.begin() + long(length));
        const Bitmap bitmap("cut", cut.data(), cut.size(), nullptr);
        EXPECT_TRUE(bitmap.view().isEmpty()) << "length " << length;
    }
}

TEST(BitmapDecode, DamagedAndAbsurdFilesAreRefused)
{
    const std::vector<uint8_t> good = test::readFile(test::dataPath("rgba8.png"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t width; // the size the bitmap still reports
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> bad = good;
        // findChunk() gives the offset of the chunk's length field. Four length bytes, four type
        // bytes and the 13 header bytes lead to the first CRC byte.
        bad[test::findChunk(bad, "IHDR") + 8 + 13] ^= 0x01; // CRC of the header
        cases.push_back({"header CRC", bad, 0});
    }
    {
        std::vector<uint8_t> bad = good;
        const size_t idat = test::findChunk(bad, "IDAT");
        // Chunk lengths are big-endian and only the lowest byte is read, so this works while the
        // fixture's IDAT holds fewer than 256 bytes.
        const size_t length = size_t(bad[idat + 3]);
        bad[idat + 8 + length] ^= 0x80; // CRC of the image data
        // The header was accepted before the data failed, so the width of 4 survives although
        // there are no pixels. The header CRC case above reports 0 instead.
        cases.push_back({"data CRC", bad, 4});
    }
    {
        std::vector<uint8_t> bad = good;
        bad[0] = 0x88;
        cases.push_back({"signature", bad, 0});
    }
    // One scanline for a picture four pixels wide: a filter byte of 0, then 4 x 4 colour bytes.
    const std::vector<uint8_t> row(1 + 4 * 4, 0);
    cases.push_back({"side beyond the limit", test::makePng(100000, 1, 8, 6, row), 0});
    // 32768 x 32768 x 4 is exactly 2^32, which wraps to 0 in 32 bits. The width is still reported,
    // so each side passes on its own and the total size is what gets refused.
    cases.push_back({"width x 4 x height past 32 bits", test::makePng(32768, 32768, 8, 6, row), 32768});
    cases.push_back({"zero width", test::makePng(0, 4, 8, 6, row), 0});
    // Four rows need 4 x 17 = 68 bytes and only 17 are supplied.
    cases.push_back({"image data too short", test::makePng(4, 4, 8, 6, row), 4});
    cases.push_back({"bad colour type", test::makePng(4, 1, 8, 5, row), 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap bitmap("bad", c.bytes.data(), c.bytes.size(), nullptr);
        EXPECT_TRUE(bitmap.view().isEmpty());
        EXPECT_EQ(bitmap.width(), c.width);
    }
}

TEST(BitmapTint, PictureBecomesAMaskInTheTintColour)
{
    // Red byte, green byte, alpha of each source pixel; expected B, G, R, A.
    struct Case {
        Rgba source;
        Color tint;
        std::array<int, 4> expected;
    };
    // In each case the expected alpha is the source's red byte scaled by the tint's alpha, and the
    // tint colour is premultiplied by it. For red 128 and tint (100, 200, 50): 50 x 128 / 255 =
    // 25, 200 x 128 / 255 = 100, 100 x 128 / 255 = 50.
    const Case cases[] = {
        {{255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}},
        {{255, 0, 0, 0}, {255, 0, 0, 255}, {0, 0, 255, 255}}, // own alpha ignored
        {{128, 0, 0, 255}, {100, 200, 50, 255}, {25, 100, 50, 128}},
        {{255, 255, 255, 255}, {40, 80, 120, 128}, {60, 40, 20, 128}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> raw = {0, uint8_t(c.source.r), uint8_t(c.source.g),
            uint8_t(c.source.b), uint8_t(c.source.a)};
        const std::vector<uint8_t> png = test::makePng(1, 1, 8, 6, raw);
        const Bitmap bitmap("tint", png.data(), png.size(), &c.tint);
        ASSERT_FALSE(bitmap.view().isEmpty());
        EXPECT_EQ(pixelAt(bitmap, 0, 0), c.expected);
        EXPECT_TRUE(bitmap.isTinted());
        // With a single pixel, its own alpha decides the flag: the picture counts as opaque only
        // when the result is 255.
        EXPECT_EQ(bitmap.hasTransparency(), c.expected[3] != 255);
    }
}

TEST(BitmapTint, ClearTintMeansNoTint)
{
    const std::vector<uint8_t> png = test::readFile(test::dataPath("rgba8.png"));
    // A tint with alpha 0 must switch tinting off. Applied as a mask it would scale the whole
    // picture to nothing.
    const Color clear{255, 0, 0, 0};
    const Bitmap bitmap("x", png.data(), png.size(), &clear);
    EXPECT_FALSE(bitmap.isTinted());
    EXPECT_EQ(pixelAt(bitmap, 0, 0), (std::array<int, 4>{25, 50, 100, 128}));
}

TEST(BitmapName, FolderAndExtensionAreDropped)
{
    // Both slash kinds end a folder, only the last dot starts the extension, and a dot inside a
    // folder name does not count. The long name is cut to 31 characters. None of this depends on
    // whether the file can be loaded.
    const std::pair<const char*, const char*> cases[] = {
        {"knob.png", "knob"},
        {"skins/dark/knob.big.png", "knob.big"},
        {"C:\\skins\\Fader", "Fader"},
        {"a/b\\c.d/e", "e"},
        {"abcdefghijklmnopqrstuvwxyz0123456789.png", "abcdefghijklmnopqrstuvwxyz01234"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_STREQ(Bitmap(given, nullptr, 0, nullptr).name(), expected) << given;
}

TEST(BitmapFrames, ValueAndStepPickTheFrame)
{
    // A 400 x 400 picture in a 4 x 4 grid of 100-pixel frames.
    std::vector<uint8_t> raw;
    for (int y = 0; y < 400; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), 400 * 4, 255);
    }
    const std::vector<uint8_t> png = test::makePng(400, 400, 8, 6, raw);
    Bitmap bitmap("grid", png.data(), png.size(), nullptr);
    bitmap.setColumns(4);
    bitmap.setRows(4);
    struct Case {
        float value, step;
        int frame;
    };
    // With step 1 the frame is value x 15 rounded down: 0.06 gives 0.9 and frame 0, 0.07 gives
    // 1.05 and frame 1. Step 2 lands on even frames, capped at the last one, 15. Values outside
    // 0..1 are clamped, and a step of zero or less acts like 1.
    const Case cases[] = {
        {0.0f, 1.0f, 0}, {0.5f, 1.0f, 7}, {1.0f, 1.0f, 15}, {0.06f, 1.0f, 0}, {0.07f, 1.0f, 1},
        {0.5f, 2.0f, 8}, {1.0f, 2.0f, 15}, {0.25f, 2.0f, 4},
        {-0.5f, 1.0f, 0}, {3.0f, 1.0f, 15}, {0.5f, 0.0f, 7}, {0.5f, -2.0f, 7},
    };
    for (const Case& c : cases) {
        // Frames run left to right, then down: frame 7 is column 3 of row 1, at (300, 100).
        const Point expected{100 * (c.frame % 4), 100 * (c.frame / 4)};
        EXPECT_EQ(bitmap.frameForValue(c.value, c.step), expected) << c.value << " step " << c.step;
    }
}

TEST(BitmapFrames, GridSizesAndDegenerateCounts)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < 10; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), 100 * 4, 255);
    }
    const std::vector<uint8_t> png = test::makePng(100, 10, 8, 6, raw);
    Bitmap bitmap("strip", png.data(), png.size(), nullptr);
    bitmap.setColumns(3);
    // 100 / 3 rounds down to 33, so the third frame starts at 66 and the last pixel column belongs
    // to no frame.
    EXPECT_EQ(bitmap.frameWidth(), 33);
    EXPECT_EQ(bitmap.frameOrigin(2), (Point{66, 0}));
    EXPECT_EQ(bitmap.frameForValue(1.0f, 1.0f), (Point{66, 0}));

    // Counts below 1 are stored as 1, which keeps the frame size division valid and leaves one
    // frame covering the whole picture for any value.
    for (int count : {0, -3}) {
        bitmap.setColumns(count);
        bitmap.setRows(count);
        EXPECT_EQ(bitmap.columns(), 1);
        EXPECT_EQ(bitmap.rows(), 1);
        EXPECT_EQ(bitmap.frameWidth(), 100);
        EXPECT_EQ(bitmap.frameForValue(0.7f, 1.0f), (Point{0, 0}));
    }
}

} // namespace
} // namespace orvan
