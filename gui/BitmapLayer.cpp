/*
 * Draws the part of a positioned bitmap that lies inside a redraw area, moving the bitmap offset
 * along with the cut so that a partial redraw shows the same pixels as a full one.
 */
#include "gui/BitmapLayer.h"

#include "gui/DrawContext.h"

#include <algorithm>

namespace orvan {

namespace {
constexpr float kNeutralContrast = 0.5f;
}

BitmapLayer::BitmapLayer(const Rect& rect, const Bitmap* bitmap, const Point* offset)
    : rect_(rect), offset_(offset ? *offset : Point{}), bitmap_(bitmap)
{
}

void BitmapLayer::draw(DrawContext& context, const Rect* area)
{
    if (!bitmap_)
        return;
    context.setBlendMode(blendMode_);
    const Rect bounds = area ? *area : Rect{0, 0, 10000, 10000};
    if (bounds.isEmpty()) {
        context.drawBitmapAt(bitmap_, rect_, opacity_, kNeutralContrast, offset_);
        return;
    }
    // Rectangles that merely share an edge do not overlap.
    if (!(bounds.left < rect_.right && rect_.left < bounds.right && bounds.top < rect_.bottom
            && rect_.top < bounds.bottom))
        return;
    const Rect part{std::max(bounds.left, rect_.left), std::max(bounds.top, rect_.top),
        std::min(bounds.right, rect_.right), std::min(bounds.bottom, rect_.bottom)};
    // A layer at left 10 cut to an area at left 25 reads its bitmap 15 pixels further right.
    const Point offset{offset_.x + part.left - rect_.left, offset_.y + part.top - rect_.top};
    context.drawBitmapAt(bitmap_, part, opacity_, kNeutralContrast, offset);
}

} // namespace orvan
