/*
 * Copies a front buffer into an in-memory window by walking the target rectangle and fetching one
 * source pixel for each target pixel, with both sides bounds-checked.
 */
#include "gui/HeadlessBlitTarget.h"

#include <cstring>

namespace orvan {

HeadlessBlitTarget::HeadlessBlitTarget(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t bytes = size_t(width) * 4 * size_t(height);
    pixels_ = std::make_unique<uint8_t[]>(bytes);
    view_ = PixelView{pixels_.get(), width, height, width * 4};
}

void HeadlessBlitTarget::blit(const PixelView& front, const Rect& source, const Rect& window, bool smooth)
{
    // Recorded ahead of the empty checks, so calls() also lists blits that copy nothing.
    calls_.push_back(Call{source, window, smooth});
    if (view_.isEmpty() || front.isEmpty() || source.isEmpty() || window.isEmpty())
        return;
    for (int32_t y = window.top; y < window.bottom; ++y) {
        if (y < 0 || y >= view_.height)
            continue;
        // The product is taken in 64 bits to avoid overflow, and the division rounds down: two
        // source rows on four window rows are read as 0, 0, 1, 1.
        const int64_t sy = source.top + int64_t(y - window.top) * source.height() / window.height();
        if (sy < 0 || sy >= front.height)
            continue;
        for (int32_t x = window.left; x < window.right; ++x) {
            if (x < 0 || x >= view_.width)
                continue;
            const int64_t sx = source.left + int64_t(x - window.left) * source.width() / window.width();
            if (sx >= 0 && sx < front.width)
                std::memcpy(view_.at(x, y), front.at(int32_t(sx), int32_t(sy)), 4);
        }
    }
}

} // namespace orvan
