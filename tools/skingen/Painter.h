#pragma once

#include "gui/Canvas.h"
#include "gui/Color.h"
#include "gui/PixelView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::skin {

// One bitmap of the skin being drawn: a canvas over its own pixels, text in the skin font.
class Painter {
public:
    Painter(int width, int height, const std::vector<uint8_t>& font);

    int width() const { return width_; }
    int height() const { return height_; }
    Canvas& canvas() { return canvas_; }

    void fill(double x1, double y1, double x2, double y2, Color c, double radius = 0);
    void frame(double x1, double y1, double x2, double y2, Color c, double radius = 0, double width = 1);
    void arc(double cx, double cy, double outer, double inner, double start, double sweep, Color c);
    void line(double x1, double y1, double x2, double y2, Color c, double width);
    // Text with its left edge (or centre, with centred) at x and its capital letters centred on y.
    void text(double x, double y, const std::string& s, double size, Color c, bool centred = false);
    double textWidth(const std::string& s, double size);

    PixelView view() { return {pixels_.data(), width_, height_, width_ * 4}; }

    // Writes the pixels as a PNG (straight alpha) and returns its bytes; empty on failure.
    std::vector<uint8_t> savePng(const std::string& path);

private:
    void useFont(double size);

    int width_, height_;
    std::vector<uint8_t> pixels_;
    const std::vector<uint8_t>& font_;
    Canvas canvas_;
};

// Contrast ratio of two opaque colours (1 .. 21) by relative luminance.
double contrastRatio(Color a, Color b);

} // namespace orvan::skin
