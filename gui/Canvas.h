#pragma once

#include "gui/Color.h"
#include "gui/PixelView.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvan {

class FontEngine;

// Anti-aliased shapes, image copies, blends and transformed images, and sub-pixel text,
// all drawn into one buffer of premultiplied B, G, R, A pixels in pixel coordinates
// (x to the right, y down).
class Canvas {
public:
    static constexpr int kMaxFaces = 32;
    static constexpr int kMaxCachedFonts = 32;
    static constexpr int kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2;
    static constexpr int kAlignBottom = 0, kAlignTop = 1;

    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void attach(uint8_t* buffer, int width, int height, int stride);
    void clearAll(Color color);
    // Inclusive bounds.
    void clipBox(double x1, double y1, double x2, double y2);

    void setBlendMode(int mode);
    int blendMode() const;
    void fillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void noFill();
    void lineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void noLine();
    void lineWidth(double width);
    void setImageBlendMode(int op);
    void setImageBlendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    void line(double x1, double y1, double x2, double y2);
    void rectangle(double x1, double y1, double x2, double y2);
    void roundedRect(double x1, double y1, double x2, double y2, double r1, double r2, double r3, double r4);
    void ringSector(double cx, double cy, double outerRx, double outerRy, double innerRx, double innerRy,
        double start, double sweep);
    // points: count pairs x, y.
    void polygon(const float* points, int count);

    // Source rectangles have inclusive bounds.
    void copyImage(const PixelView& image, int x1, int y1, int x2, int y2, int x, int y);
    void blendImage(const PixelView& image, int x1, int y1, int x2, int y2, int x, int y, unsigned alpha);
    void transformImage(const PixelView& image, int x1, int y1, int x2, int y2, double dx1, double dy1,
        double dx2, double dy2);

    // Text: UTF-8, drawn in the fill colour; the kit always renders the LCD kind.
    void setFont(const char* name, const uint8_t* data, size_t size, double height, int renderingType,
        double angle);
    void setFontWeight(double weight);
    void setFontInterval(double interval);
    void setFontWidth(double scale);
    void setTextAlignment(int horizontal, int vertical);
    void setTextHints(int hints);
    double textWidth(const char* text);
    double fontHeight() const;
    void text(double x, double y, const char* text, bool roundOff, double dx, double dy);

    FontEngine& fontEngine();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvan
