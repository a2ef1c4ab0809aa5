/*
 * Checks text measuring and drawing on a canvas with a real font, and the UTF-8 decoder beneath
 * it. Widths are compared with the advances FreeType reports itself, while drawing is judged from
 * the pixels: how much ink there is, where it lies, or whether two surfaces are identical. Each
 * surface starts white with black as its fill colour, and a font has to be set on it before text
 * is measured or drawn. The decoder cases at the end need neither font nor surface.
 */
#include "gui/BlendMode.h"
#include "gui/Canvas.h"
#include "gui/FontEngine.h"
#include "gui/Utf8.h"

#include "PngFixtures.h"

#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvan {
namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The file is read once and kept until the program ends. FreeType does not copy the bytes of a
// memory face, so they must outlive every face opened on them. A missing font gives an empty
// vector, which the first test reports by path.
const std::vector<uint8_t>& fontBytes()
{
    static const std::vector<uint8_t> bytes = test::readFile(kFontPath);
    return bytes;
}

// A white pixel buffer with a canvas drawing straight into it. The canvas holds the address of the
// vector's bytes, so pixels must not be resized, and a copied surface would still draw into the
// first one's buffer.
struct TextSurface {
    int width, height;
    std::vector<uint8_t> pixels;
    Canvas canvas;

    TextSurface(int w = 200, int h = 60, uint8_t alpha = 255) : width(w), height(h), pixels(size_t(w) * h * 4)
    {
        canvas.attach(pixels.data(), w, h, w * 4);
        canvas.clearAll(Color{255, 255, 255, alpha});
        canvas.fillColor(0, 0, 0, 255);
    }
    void font(double size, const char* name = "DejaVuSans")
    {
        canvas.setFont(name, fontBytes().data(), fontBytes().size(), size, FontEngine::kRenderingLcd, 0);
    }
    // Ink: how much darker than white, summed over the sub-pixels, in pixels.
    double ink() const
    {
        // White has a colour sum of 3 x 255 = 765 and counts 0, black counts 1, and greys fall in
        // between. Alpha is left out.
        double sum = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            sum += (765 - pixels[i] - pixels[i + 1] - pixels[i + 2]) / 765.0;
        return sum;
    }
    // Inked rows and sub-pixel columns: first and last.
    void inkBounds(int& left, int& right, int& top, int& bottom) const
    {
        left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
        // Three columns make up one pixel, read as red, green, blue from left to right. The bytes
        // lie as B, G, R, A, so column 0 reads byte 2 and column 2 reads byte 0. Values of 200 and
        // above are taken as faint edge, not ink. Without ink, right and bottom stay -1.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
                if (pixels[(size_t(y) * width + x / 3) * 4 + 2 - x % 3] < 200) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
    }
};

// Sum of FreeType's own unhinted advances for the text at that pixel size.
double freetypeWidth(const char* text, int pixels)
{
    FT_Library library;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Memory_Face(library, fontBytes().data(), FT_Long(fontBytes().size()), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    double width = 0;
    // decodeUtf8 moves the pointer on and returns 0 at the end of the text. Characters the font
    // lacks are skipped, as the canvas is expected to do. The linear advance is a 16.16
    // fixed-point number, hence the division by 65536.
    for (uint32_t code = decodeUtf8(text); code; code = decodeUtf8(text))
        if (FT_Load_Char(face, code, FT_LOAD_NO_HINTING) == 0 && FT_Get_Char_Index(face, code))
            width += face->glyph->linearHoriAdvance / 65536.0;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return width;
}

TEST(TextFont, FontFileIsThere)
{
    ASSERT_FALSE(fontBytes().empty()) << kFontPath << " (fonts-dejavu-core)";
}

TEST(TextFont, SizesAreWholePixels)
{
    TextSurface s;
    s.font(12.7);
    const FT_Face face = s.canvas.fontEngine().currentFace();
    ASSERT_NE(face, nullptr);
    // The fraction is dropped, not rounded: 12.7 becomes 12. The horizontal size is set separately
    // and is much finer.
    EXPECT_EQ(face->size->metrics.y_ppem, 12);
    EXPECT_EQ(face->size->metrics.x_ppem, 190);
}

TEST(TextFont, WidthsAgreeWithFreeTypeAdvances)
{
    const char* texts[] = {"Hello, World", "Filter.cutoff 1234", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xE2\x82\xAC", "iiiiWWWW", ""};
    for (int size : {9, 12, 17, 30}) {
        TextSurface s;
        s.font(size);
        for (const char* text : texts) {
            const double expected = freetypeWidth(text, size);
            // The tolerance grows with the length in bytes, because small rounding errors add up
            // glyph by glyph: 0.13 for the 12 bytes of "Hello, World".
            EXPECT_NEAR(s.canvas.textWidth(text), expected, 0.01 * (1 + std::strlen(text))) << text << " @" << size;
        }
    }
}

TEST(TextFont, IntervalAddsOnePixelAfterEveryGlyph)
{
    TextSurface s;
    s.font(14);
    const double plain = s.canvas.textWidth("Gain 12");
    s.canvas.setFontInterval(1.0);
    // "Gain 12" has seven characters, and the space and the last one get the extra pixel too.
    EXPECT_NEAR(s.canvas.textWidth("Gain 12"), plain + 7.0, 1e-9);
}

TEST(TextFont, FauxBoldWidensStemsOnly)
{
    const auto render = [](double weight, TextSurface& s) {
        s.font(20);
        s.canvas.setFontWeight(weight);
        s.canvas.text(20, 40, "lll", true, 0, 0);
    };
    TextSurface plain, tiny, bold;
    render(0.0, plain);
    render(0.05, tiny);
    render(0.5, bold);
    // A weight as small as 0.05 must leave the output exactly as it is without any weight.
    EXPECT_EQ(tiny.pixels, plain.pixels);

    // Three stems of about 15 rows each grow by half a pixel: about 22 pixels of ink.
    const double extra = bold.ink() - plain.ink();
    EXPECT_GT(extra, 15.0);
    EXPECT_LT(extra, 30.0);
    int l0, r0, t0, b0, l1, r1, t1, b1;
    plain.inkBounds(l0, r0, t0, b0);
    bold.inkBounds(l1, r1, t1, b1);
    // Top and bottom may move by one row at most, so the growth is sideways.
    EXPECT_NEAR(t1, t0, 1);
    EXPECT_NEAR(b1, b0, 1);
    EXPECT_GE(r1 - l1, r0 - l0);
}

TEST(TextFont, WidthScaleStretchesGlyphsNotAdvances)
{
    TextSurface normal, wide;
    normal.font(20);
    wide.font(20);
    wide.canvas.setFontWidth(0.8);
    EXPECT_DOUBLE_EQ(wide.canvas.textWidth("MW"), normal.canvas.textWidth("MW"));
    normal.canvas.text(10, 40, "M", false, 0, 0);
    wide.canvas.text(10, 40, "M", false, 0, 0);
    int l0, r0, t0, b0, l1, r1, t1, b1;
    normal.inkBounds(l0, r0, t0, b0);
    wide.inkBounds(l1, r1, t1, b1);
    // The factor works inversely: 0.8 stretches the glyph by 1 / 0.8 = 1.25. Both the span and the
    // ink show it, while the advance checked above stays the same.
    EXPECT_NEAR(double(r1 - l1) / (r0 - l0), 1.25, 0.06);
    EXPECT_NEAR(wide.ink() / normal.ink(), 1.25, 0.08);
}

TEST(TextFont, FacesAreReusedByNameAndTheOldestIsClosed)
{
    FontEngine engine(32);
    const uint8_t* data = fontBytes().data();
    const size_t size = fontBytes().size();
    // One more face than the engine may hold, so loading "face32" pushes out "face0".
    for (int i = 0; i < 33; ++i)
        ASSERT_TRUE(engine.loadFont(("face" + std::to_string(i)).c_str(), 0, 2, data, size));
    EXPECT_EQ(engine.faceCount(), 32);
    // A loaded name needs no data; the first one was closed and cannot open without it.
    EXPECT_TRUE(engine.loadFont("face1", 0, 2, nullptr, 0));
    EXPECT_TRUE(engine.loadFont("face32", 0, 2, nullptr, 0));
    EXPECT_FALSE(engine.loadFont("face0", 0, 2, nullptr, 0));
    // A failed load leaves no face selected, not the one used before.
    EXPECT_EQ(engine.currentFace(), nullptr);
}

TEST(TextFont, CodePointsWithoutGlyphsDrawNothing)
{
    TextSurface s;
    s.font(16);
    const char* missing = "\xEE\x80\x80\xF0\x9F\x9B\xB8"; // U+E000, U+1F6F8
    const char* cursor = missing;
    // Makes sure the font really lacks both characters; otherwise the checks below would prove
    // nothing.
    for (uint32_t code = decodeUtf8(cursor); code; code = decodeUtf8(cursor))
        ASSERT_EQ(FT_Get_Char_Index(s.canvas.fontEngine().currentFace(), code), 0u);
    const std::vector<uint8_t> before = s.pixels;
    s.canvas.text(10, 30, missing, true, 0, 0);
    EXPECT_EQ(s.pixels, before);
    EXPECT_EQ(s.canvas.textWidth(missing), 0.0);
    EXPECT_DOUBLE_EQ(s.canvas.textWidth("A\xEE\x80\x80" "B"), s.canvas.textWidth("AB"));
}

TEST(TextFont, DrawingIgnoresBlendModeAndAlphaBytes)
{
    TextSurface a(200, 60, 77), b(200, 60, 77), c(200, 60, 77);
    for (TextSurface* s : {&a, &b, &c})
        s->font(15);
    b.canvas.setBlendMode(kBlendPlus);
    a.canvas.text(5, 30, "AB", true, 0, 0);
    b.canvas.text(5, 30, "AB", true, 0, 0);
    c.canvas.text(5, 30, "A\x80" "B", true, 0, 0); // a stray continuation byte
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.pixels, c.pixels);
    EXPECT_GT(a.ink(), 10.0);
    // Starts at 3 to visit only the alpha bytes, which must keep the 77 they were cleared to.
    for (size_t i = 3; i < a.pixels.size(); i += 4)
        ASSERT_EQ(a.pixels[i], 77);
}

TEST(TextFont, ClipStopsAtTheRedSubpixelOfTheLastPixel)
{
    TextSurface s;
    s.font(30);
    // The right limit of 9 is inclusive, but only for the leftmost third of that pixel. Its red
    // byte may take ink, while green and blue and all later pixels stay white.
    s.canvas.clipBox(0, 0, 9, 59);
    s.canvas.text(0, 40, "MMMM", true, 0, 0);
    bool redInked = false;
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* edge = &s.pixels[(size_t(y) * s.width + 9) * 4];
        EXPECT_EQ(edge[0], 255); // B
        EXPECT_EQ(edge[1], 255); // G
        redInked = redInked || edge[2] != 255;
        for (int x = 10; x < s.width; ++x)
            ASSERT_EQ(s.pixels[(size_t(y) * s.width + x) * 4 + 2], 255);
    }
    EXPECT_TRUE(redInked);
}

TEST(TextFont, AlignmentMovesTheAnchor)
{
    TextSurface left, right, centre;
    for (TextSurface* s : {&left, &right, &centre})
        s->font(16);
    const double width = left.canvas.textWidth("Mix");
    left.canvas.text(40, 30, "Mix", false, 0, 0);
    right.canvas.setTextAlignment(Canvas::kAlignRight, Canvas::kAlignBottom);
    // The anchor is moved right by the measured width, so the text must land on exactly the same
    // pixels as the left-aligned one.
    right.canvas.text(40 + width, 30, "Mix", false, 0, 0);
    EXPECT_EQ(left.pixels, right.pixels);

    // Centred vertically: the baseline half the height of "H" below the anchor.
    centre.canvas.setTextAlignment(Canvas::kAlignLeft, Canvas::kAlignCenter);
    centre.canvas.text(40, 30, "H", true, 0, 0);
    int l, r, top, bottom;
    centre.inkBounds(l, r, top, bottom);
    // Both rows are inclusive, so the middle needs the + 1: rows 25 to 34 give (25 + 34 + 1) / 2 =
    // 30.
    EXPECT_NEAR((top + bottom + 1) / 2.0, 30.0, 1.0);
}

TEST(Utf8, DecodesAsSpecifiedAndStopsAtTheEnd)
{
    struct Case {
        std::string bytes; // without the terminating zero
        std::vector<uint32_t> codes;
    };
    // Some literals are split because a hex escape would swallow a following letter such as B. For
    // "\xC3" "A" the lead gives 3 << 6 = 0xC0 and the low six bits of 'A' give 1, so 0xC1. After
    // 0xFE come six bytes of six bits; the first holds 1, and shifted by 30 that is 0x40000000.
    const Case cases[] = {
        {"AB", {'A', 'B'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"A\x80" "B", {'A', 'B'}},           // stray continuation byte
        {"\x80\xBF\xC3\xA9", {0xE9}},        // several at the start
        {"A\xE2\x82", {'A'}},                // cut by the end
        {"\xC3", {}},
        {"\xF0\x9F", {}},
        {"\x80\x81", {}},
        {"\xC3" "A", {0xC1}},                // the following byte is not validated
        {"\xFE\x81\x80\x80\x80\x80\x80" "A", {0x40000000, 'A'}}, // seven leading ones: no lead bits
        {"\xFF\x80\x80\x80\x80\x80\x80\x80", {}}, // decodes to 0, which ends the text
    };
    for (const Case& c : cases) {
        // Exactly the text and its zero, so a read beyond shows under the sanitizer.
        std::vector<char> text(c.bytes.begin(), c.bytes.end());
        text.push_back('\0');
        const char* cursor = text.data();
        std::vector<uint32_t> codes;
        // The limit ends the loop even if the decoder stops moving forward.
        for (int guard = 0; guard < 16; ++guard) {
            const uint32_t code = decodeUtf8(cursor);
            ASSERT_LE(cursor, text.data() + text.size() - 1);
            // A result of 0 ends the text only if the cursor also stands on the final zero.
            if (code == 0 && *cursor == '\0')
                break;
            codes.push_back(code);
        }
        EXPECT_EQ(codes, c.codes) << c.bytes;
        // Decoding again at the end must return 0 and leave the cursor where it is.
        EXPECT_EQ(decodeUtf8(cursor), 0u);
        EXPECT_EQ(cursor, text.data() + text.size() - 1);
    }
}

} // namespace
} // namespace orvan
