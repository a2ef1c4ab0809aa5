/*
 * Scales a 32-bit image by nearest pixel: it first works out which source column feeds each window
 * column, then walks the rows, copying or repeating whole rows where that gives the same result.
 * Whatever falls outside the image comes out as zero bytes.
 */
#include "platform/window/WindowPort.h"

#include <cstring>
#include <vector>

namespace orvan {

void stretchNearest(const PortImage& image, const PortRect& source, const PortRect& window, uint8_t* destination,
    int32_t destinationStride)
{
    if (!image.pixels || source.isEmpty() || window.isEmpty())
        return;
    const int32_t w = window.width();
    const int32_t h = window.height();
    // The source column of every window column, -1 outside the image.
    std::vector<int32_t> columns(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) {
        // The product is taken in 64 bits so that large sizes cannot overflow it. A source 2 wide
        // from column 5, shown 4 wide, gives columns 5, 5, 6, 6.
        const int64_t sx = source.left + int64_t(x) * source.width() / w;
        columns[size_t(x)] = sx >= 0 && sx < image.width ? int32_t(sx) : -1;
    }
    // With equal widths and all columns inside the image, a row is one contiguous run and needs no
    // column lookup.
    const bool straight = source.width() == w && source.left >= 0 && source.right <= image.width;
    int64_t previousRow = -2;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = destination + intptr_t(y) * destinationStride;
        const int64_t sy = source.top + int64_t(y) * source.height() / h;
        if (sy == previousRow) { // a zoomed row repeats the one above
            std::memcpy(out, out - destinationStride, size_t(w) * 4);
            continue;
        }
        previousRow = sy;
        if (sy < 0 || sy >= image.height) {
            std::memset(out, 0, size_t(w) * 4);
            previousRow = -2;
            continue;
        }
        const uint8_t* row = image.pixels + intptr_t(sy) * image.stride;
        if (straight) {
            std::memcpy(out, row + intptr_t(source.left) * 4, size_t(w) * 4);
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = columns[size_t(x)];
            if (sx >= 0)
                std::memcpy(out + intptr_t(x) * 4, row + intptr_t(sx) * 4, 4);
            else
                std::memset(out + intptr_t(x) * 4, 0, 4);
        }
    }
}

} // namespace orvan
