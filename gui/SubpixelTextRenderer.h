#pragma once

#include "gui/Color.h"

#include <cstdint>

namespace orvan {

// Blends a solid colour into 32-bit B, G, R, A pixels seen as a row of sub-pixels three
// times as wide (R, G, B of each pixel, left to right). Alpha bytes are never written.
class SubpixelTextRenderer {
public:
    void attach(uint8_t* pixels, int width, int height, int stride)
    {
        pixels_ = pixels;
        width_ = width;
        height_ = height;
        stride_ = stride;
        clipBox(0, 0, width * 3 - 1, height - 1);
    }

    // Inclusive bounds in sub-pixels and rows, clipped to the buffer; an empty box lets
    // nothing through.
    void clipBox(int x1, int y1, int x2, int y2)
    {
        clipX1_ = x1 < 0 ? 0 : x1;
        clipY1_ = y1 < 0 ? 0 : y1;
        clipX2_ = x2 > width_ * 3 - 1 ? width_ * 3 - 1 : x2;
        clipY2_ = y2 > height_ - 1 ? height_ - 1 : y2;
    }

    void setColor(Color color) { color_ = color; }

    // covers[i] is the coverage of sub-pixel x + i.
    void blendSpan(int x, int y, int length, const uint8_t* covers)
    {
        if (color_.a == 0 || y < clipY1_ || y > clipY2_ || !pixels_)
            return;
        if (x < clipX1_) {
            covers += clipX1_ - x;
            length -= clipX1_ - x;
            x = clipX1_;
        }
        if (x + length - 1 > clipX2_)
            length = clipX2_ - x + 1;
        uint8_t* row = pixels_ + intptr_t(y) * stride_;
        for (int i = 0; i < length; ++i) {
            const int sub = x + i;
            const int which = sub % 3; // 0 R, 1 G, 2 B
            uint8_t* p = row + (sub / 3) * 4 + (2 - which);
            const int channel = which == 0 ? color_.r : which == 1 ? color_.g : color_.b;
            const int weight = (color_.a * (covers[i] + 1)) >> 8;
            *p = uint8_t(*p + ((weight * (channel - *p)) >> 8));
        }
    }

    // A span of one coverage for every sub-pixel.
    void blendSolidSpan(int x, int y, int length, uint8_t cover)
    {
        uint8_t covers[256];
        for (int i = 0; i < 256; ++i)
            covers[i] = cover;
        while (length > 0) {
            const int part = length < 256 ? length : 256;
            blendSpan(x, y, part, covers);
            x += part;
            length -= part;
        }
    }

private:
    uint8_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    int clipX1_ = 0, clipY1_ = 0, clipX2_ = -1, clipY2_ = -1;
    Color color_{};
};

} // namespace orvan
