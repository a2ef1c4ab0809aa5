/*
 * Drawing surface behind one skin bitmap: a zeroed buffer of four bytes per pixel with a canvas
 * attached, so drawing lands directly in the painter's own memory. Each helper sets the line, fill
 * or font state it needs just before drawing, so no state has to be prepared by the caller. Saving
 * converts a copy to straight alpha and leaves the buffer as it was.
 */
#include "tools/skingen/Painter.h"

#include "gui/FontEngine.h"
#include "gui/PngWriter.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace orvan::skin {

// The canvas works on the raw address of pixels_, so the vector must not be resized later; font_
// only refers to the caller's bytes, which must outlive the painter.
Painter::Painter(int width, int height, const std::vector<uint8_t>& font)
    : width_(width), height_(height), pixels_(size_t(width) * height * 4, 0), font_(font)
{
    canvas_.attach(pixels_.data(), width, height, width * 4);
    canvas_.clearAll(Color{0, 0, 0, 0});
}

void Painter::fill(double x1, double y1, double x2, double y2, Color c, double radius)
{
    canvas_.noLine();
    canvas_.fillColor(c.r, c.g, c.b, c.a);
    if (radius > 0)
        canvas_.roundedRect(x1, y1, x2, y2, radius, radius, radius, radius);
    else
        canvas_.rectangle(x1, y1, x2, y2);
}

void Painter::frame(double x1, double y1, double x2, double y2, Color c, double radius, double width)
{
    canvas_.noFill();
    canvas_.lineColor(c.r, c.g, c.b, c.a);
    canvas_.lineWidth(width);
    // Insetting by half the width keeps a stroke centred on its path inside the box: 0 to 10 at
    // width 1 runs along 0.5 to 9.5.
    const double h = width / 2;
    if (radius > 0)
        canvas_.roundedRect(x1 + h, y1 + h, x2 - h, y2 - h, radius, radius, radius, radius);
    else
        canvas_.rectangle(x1 + h, y1 + h, x2 - h, y2 - h);
}

void Painter::arc(double cx, double cy, double outer, double inner, double start, double sweep, Color c)
{
    canvas_.noLine();
    canvas_.fillColor(c.r, c.g, c.b, c.a);
    canvas_.ringSector(cx, cy, outer, outer, inner, inner, start, sweep);
}

void Painter::line(double x1, double y1, double x2, double y2, Color c, double width)
{
    canvas_.noFill();
    canvas_.lineColor(c.r, c.g, c.b, c.a);
    canvas_.lineWidth(width);
    canvas_.line(x1, y1, x2, y2);
}

void Painter::useFont(double size)
{
    canvas_.setFont("DejaVu Sans", font_.data(), font_.size(), size, FontEngine::kRenderingLcd, 0.0);
}

double Painter::textWidth(const std::string& s, double size)
{
    useFont(size);
    return canvas_.textWidth(s.c_str());
}

void Painter::text(double x, double y, const std::string& s, double size, Color c, bool centred)
{
    useFont(size);
    canvas_.noLine();
    canvas_.fillColor(c.r, c.g, c.b, c.a);
    canvas_.setTextAlignment(centred ? Canvas::kAlignCenter : Canvas::kAlignLeft, Canvas::kAlignCenter);
    canvas_.text(x, y, s.c_str(), true, 0, 0);
}

std::vector<uint8_t> Painter::savePng(const std::string& path)
{
    std::vector<uint8_t> straight = pixels_;
    // Undoes premultiplication, adding half the alpha to round: 64 at alpha 128 gives (16320 + 64)
    // / 128 = 128. Alpha 0 is skipped to avoid dividing by zero, 255 needs no change, and the
    // clamp catches a channel larger than its alpha.
    for (size_t i = 0; i < straight.size(); i += 4) {
        const unsigned a = straight[i + 3];
        for (int k = 0; k < 3 && a && a < 255; ++k)
            straight[i + k] = uint8_t(std::min(255u, (straight[i + k] * 255u + a / 2) / a));
    }
    PixelView view{straight.data(), width_, height_, width_ * 4};
    if (!writePng(path.c_str(), view))
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Alpha is ignored, and the larger luminance goes on top so argument order does not matter: white
// and black give 1.05 / 0.05 = 21 either way.
double contrastRatio(Color a, Color b)
{
    auto luminance = [](Color c) {
        auto channel = [](uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace orvan::skin
