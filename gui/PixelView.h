#pragma once

#include <cstdint>

namespace orvan {

// A view of 32-bit pixels (B, G, R, A, premultiplied), rows from the top.
struct PixelView {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // bytes from one row to the next

    bool isEmpty() const { return pixels == nullptr || width <= 0 || height <= 0; }
    uint8_t* row(int32_t y) const { return pixels + static_cast<intptr_t>(y) * stride; }
    uint8_t* at(int32_t x, int32_t y) const { return row(y) + static_cast<intptr_t>(x) * 4; }
};

} // namespace orvan
