/*
 * Computes a few test bitmaps from formulas and draws fixed scenes with them. Loading builds a
 * picture as raw RGBA, wraps it in a PNG held in memory and gives that to Bitmap, so no image
 * files are needed. The test scene registers the font itself, while the benchmark scene and the
 * single knob redraw expect the caller to have done so. Those two share one grid of knob
 * positions, so a knob can be redrawn in place.
 */
#include "tools/gui-scene/TestScene.h"

#include "gui/BlendMode.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <zlib.h>

namespace orvan::scene {
namespace {

void putBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// start is an index because the inserts may move the buffer. It skips the length field, which the
// CRC leaves out.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    putBigEndian(out, uint32_t(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// An 8-bit RGBA PNG of rgba (straight alpha, rows top-down).
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + long(y) * width * 4, rgba.begin() + long(y + 1) * width * 4);
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putChunk(out, "IHDR", header);
    // size goes in as the buffer's capacity and comes back as the packed length; without the
    // resize the chunk would carry unused bytes at its end.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

template <class Pixel>
std::unique_ptr<Bitmap> makeBitmap(const char* name, int width, int height, Pixel pixel)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, &rgba[(size_t(y) * width + x) * 4]);
    const std::vector<uint8_t> png = encodePng(width, height, rgba);
    return std::make_unique<Bitmap>(name, png.data(), png.size(), nullptr);
}

// 24 knobs a row, 40 pixels apart, rows 50 apart: index 25 is at 60, 110. Index 287, the last of
// twelve rows, is at 940, 610, still inside the 1000 x 700 benchmark frame.
Point knobPosition(int index)
{
    return Point{20 + (index % 24) * 40, 60 + (index / 24) * 50};
}

} // namespace

// The bitmaps are made even when the font cannot be read; an unopened file leaves font empty,
// which gives the false result.
bool Assets::load(const std::string& fontPath)
{
    std::ifstream in(fontPath, std::ios::binary);
    font.assign(std::istreambuf_iterator<char>(in), {});

    // A knob strip: a grey disc with a pointer that turns over the 32 frames.
    knob = makeBitmap("knob", 256, 128, [](int x, int y, uint8_t* p) {
        const int frame = (y / 32) * 8 + x / 32;
        const int lx = x % 32 - 16, ly = y % 32 - 16;
        const int r2 = lx * lx + ly * ly;
        // From -2.4 to 2.4 radians over frames 0 to 31, with 0 pointing up. along and across are
        // the pixel's distances along the pointer and sideways from it.
        const double angle = -2.4 + 4.8 * frame / 31.0;
        const double along = lx * std::sin(angle) - ly * std::cos(angle);
        const double across = lx * std::cos(angle) + ly * std::sin(angle);
        const bool pointer = along > 2 && along < 13 && std::fabs(across) < 1.6;
        const uint8_t shade = uint8_t(r2 < 196 ? 90 + (ly + 16) * 3 : 30);
        p[0] = pointer ? 250 : shade;
        p[1] = pointer ? 180 : shade;
        p[2] = pointer ? 40 : shade;
        p[3] = 255;
    });
    glow = makeBitmap("glow", 24, 24, [](int x, int y, uint8_t* p) {
        const int d2 = (x - 12) * (x - 12) + (y - 12) * (y - 12);
        // Alpha falls with the squared distance: 255 at the centre, 128 at 72, and 0 from 144, a
        // radius of 12.
        const int a = d2 >= 144 ? 0 : 255 - d2 * 255 / 144;
        p[0] = 255;
        p[1] = uint8_t(120 + x * 5);
        p[2] = uint8_t(40 + y * 8);
        p[3] = uint8_t(a);
    });
    panel = makeBitmap("panel", 64, 64, [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x * 4);
        p[1] = uint8_t(y * 4);
        p[2] = uint8_t(255 - x * 2 - y * 2);
        p[3] = 255;
    });
    knob->setColumns(8);
    knob->setRows(4);
    return !font.empty();
}

void registerFonts(DrawContext& context, const Assets& assets)
{
    context.registerFont(0, "DejaVuSans", assets.font.data(), assets.font.size());
}

void drawTestScene(DrawContext& dc, const Assets& assets)
{
    registerFonts(dc, assets);
    dc.setBlendMode(kBlendAlpha);

    // Background bands, including translucent colours.
    const Color bands[] = {{30, 34, 40, 255}, {60, 20, 90, 255}, {0, 90, 70, 200}, {200, 200, 210, 128}};
    // Four bands of 60 fill the 240 rows. The last two are translucent, so what the context held
    // before affects the result.
    for (int i = 0; i < 4; ++i) {
        dc.setDrawColor(bands[i]);
        dc.fillRect(0, float(i * 60), 320, float(i * 60 + 60), 0, 0);
    }

    // Shapes.
    dc.setDrawColor(Color{240, 200, 40, 255});
    dc.fillRect(8.5f, 8.25f, 60.5f, 40.75f, 6, 15);
    dc.setDrawColor(Color{255, 255, 255, 180});
    dc.setLineWidth(2.5f);
    dc.frameRect(70, 8, 130, 40, 10, 9);
    dc.setLineWidth(1.0f);
    dc.setDrawColor(Color{90, 220, 255, 255});
    dc.drawLine(140, 8, 200, 40);
    dc.drawLine(140.5f, 40, 200.5f, 8.5f);
    // Ten x, y pairs around the star's centre; the calls take the number of points, 10, not of
    // floats.
    const float star[] = {0, -16, 5, -5, 16, -4, 7, 4, 10, 16, 0, 9, -10, 16, -7, 4, -16, -4, -5, -5};
    dc.setDrawColor(Color{255, 90, 60, 230});
    dc.fillPolygon(star, 10, 225, 25);
    dc.setDrawColor(Color{255, 255, 255, 255});
    dc.framePolygon(star, 10, 265.5f, 25.5f);
    dc.setDrawColor(Color{80, 255, 120, 200});
    dc.fillRingSector(300, 25, 16, 16, 9, 9, -2.4f, 4.8f);

    // Images: copied, a knob frame per value, scaled, hovered and at half opacity.
    dc.drawBitmapAt(assets.panel.get(), Rect{8, 48, 72, 112}, 1.0f, 0.5f, Point{0, 0});
    for (int i = 0; i < 5; ++i) {
        const Point frame = assets.knob->frameForValue(i / 4.0f, 1.0f);
        dc.drawBitmapAt(assets.knob.get(), Rect{80 + i * 36, 52, 112 + i * 36, 84}, 1.0f, 0.5f, frame);
    }
    dc.drawBitmap(assets.knob.get(), RectF{80.5f, 86.25f, 128.5f, 134.25f}, Rect{64, 32, 96, 64}, 1.0f, 0.5f);
    dc.drawBitmap(assets.knob.get(), RectF{136, 92, 168, 124}, Rect{96, 32, 128, 64}, 1.0f, 0.7f);
    dc.drawBitmap(assets.panel.get(), RectF{176, 92, 240, 124}, Rect{0, 0, 64, 64}, 0.5f, 0.5f);
    dc.drawBitmap(assets.panel.get(), RectF{248, 92, 312, 124}, Rect{0, 0, 64, 32}, 0.6f, 0.8f);

    // The glow in every blend mode over a striped strip.
    for (int mode = 0; mode <= kBlendAlpha; ++mode) {
        // Fifteen modes a row: mode 17 lands at x 46, y 166. The loop reaches every mode only
        // while kBlendAlpha is the highest number.
        const int x = 4 + (mode % 15) * 21, y = 140 + (mode / 15) * 26;
        // The previous pass left its own mode set, so the backdrop goes back to plain alpha first.
        dc.setBlendMode(kBlendAlpha);
        dc.setDrawColor(Color{uint8_t(40 + mode * 7), 120, uint8_t(200 - mode * 5), 255});
        dc.fillRect(float(x), float(y), float(x + 20), float(y + 12), 0, 0);
        dc.setDrawColor(Color{250, 250, 250, 140});
        dc.fillRect(float(x), float(y + 12), float(x + 20), float(y + 24), 0, 0);
        dc.setBlendMode(mode);
        dc.drawBitmapAt(assets.glow.get(), Rect{x - 2, y, x + 22, y + 24}, 1.0f, 0.5f, Point{0, 0});
        // Drawn with the mode still in force, so filled rectangles are covered as well as bitmaps.
        dc.setDrawColor(Color{255, 40, 40, 160});
        dc.fillRect(float(x + 14), float(y + 16), float(x + 19), float(y + 21), 0, 0);
    }
    dc.setBlendMode(kBlendAlpha);

    // Text: alignments, sizes, faux bold, spacing, stretch and UTF-8.
    struct Label {
        const char* text;
        Rect rect;
        int alignment;
        float size, weight, interval, width;
        uint32_t color; // R, G, B, A from the low byte
    };
    // Colours read from the low byte up: 0xFF40D0FF is R 255, G 208, B 64, A 255. The third string
    // is split because the hex escape would otherwise take in the b and e that follow.
    const Label labels[] = {
        {"Filter.cutoff", {8, 194, 150, 210}, 0, 12, 0, 0, 1, 0xFFFFFFFF},
        {"Resonance 42%", {150, 194, 312, 210}, 1, 11, 0, 0, 1, 0xFF40D0FF},
        {"\xC3\x9C" "berblendung \xE2\x82\xAC", {8, 212, 312, 236}, 2, 17, 0.6f, 0, 1, 0xFF30FFC0},
        {"wide", {8, 118, 78, 136}, 0, 13, 0, 1.0f, 1.2f, 0xC0FFFFFF},
        {"narrow", {240, 118, 312, 136}, 1, 13, 0, 0, 0.8f, 0xFF0080FF},
    };
    for (const Label& l : labels) {
        dc.setFontColor(l.color);
        dc.setFont(0, l.size, l.weight, l.interval, l.width);
        dc.drawText(l.text, l.rect, l.alignment, true);
    }
    dc.flush(false);
}

// frame shifts the knob values and label numbers, so successive frames differ.
void drawBenchmarkScene(DrawContext& dc, const Assets& assets, int frame)
{
    dc.setBlendMode(kBlendAlpha);
    dc.clipToFrame();
    dc.setDrawColor(Color{28, 30, 36, 255});
    dc.fillRect(0, 0, kBenchWidth, kBenchHeight, 0, 0);
    for (int i = 0; i < 8; ++i) {
        dc.setDrawColor(Color{40, 44, 52, 255});
        dc.fillRect(float(10 + i * 124), 40, float(124 + i * 124), 690, 6, 15);
    }
    for (int i = 0; i < 300; ++i) {
        // The last 12 sprites wrap to the first 12 positions and are glows laid over those knobs.
        const Point at = knobPosition(i % 288);
        // Steps of 37 modulo 101 spread the values over 0 to 1: sprite 3 in frame 5 gives 116 %
        // 101 = 15, so 0.15.
        const float value = float((i * 37 + frame) % 101) / 100.0f;
        const Point source = assets.knob->frameForValue(value, 1.0f);
        if (i < 288)
            dc.drawBitmapAt(assets.knob.get(), Rect{at.x, at.y, at.x + 32, at.y + 32}, 1.0f, 0.5f, source);
        else
            dc.drawBitmapAt(assets.glow.get(), Rect{at.x + 4, at.y + 4, at.x + 28, at.y + 28}, 0.8f, 0.5f,
                Point{0, 0});
    }
    char text[32];
    dc.setFontColor(0xFFD0D0D0u);
    for (int i = 0; i < 200; ++i) {
        const Point at = knobPosition(i);
        std::snprintf(text, sizeof text, "Knob %d: %d%%", i, (i * 13 + frame) % 100);
        dc.setFont(0, i % 3 == 0 ? 10.0f : 11.0f, 0, 0, 1);
        dc.drawText(text, Rect{at.x - 4, at.y + 33, at.x + 36, at.y + 45}, 2, true);
    }
    dc.flush(true);
}

// value is expected from 0 to 1; the label cuts the percentage down to a whole number.
void drawKnob(DrawContext& dc, const Assets& assets, int index, float value)
{
    const Point at = knobPosition(index);
    const Rect area{at.x - 4, at.y, at.x + 36, at.y + 45};
    dc.setBlendMode(kBlendAlpha);
    // Limits drawing to this knob's 40 x 45 cell, so its neighbours stay untouched; the clip is
    // opened again after the flush for whoever draws next.
    dc.setClip(area);
    dc.setDrawColor(Color{40, 44, 52, 255});
    dc.fillRectI(area, 0, 0);
    dc.drawBitmapAt(assets.knob.get(), Rect{at.x, at.y, at.x + 32, at.y + 32}, 1.0f, 0.5f,
        assets.knob->frameForValue(value, 1.0f));
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", int(value * 100));
    dc.setFontColor(0xFFD0D0D0u);
    dc.setFont(0, 11, 0, 0, 1);
    dc.drawText(text, Rect{at.x - 4, at.y + 33, at.x + 36, at.y + 45}, 2, true);
    dc.flush(true);
    dc.clipToFrame();
}

} // namespace orvan::scene
