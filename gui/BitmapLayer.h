#pragma once

#include "gui/BlendMode.h"
#include "gui/Rect.h"

namespace orvan {

class Bitmap;
class DrawContext;

// A positioned piece of a skin bitmap that the frame draws beneath or above its views,
// with its own blend mode and opacity. The bitmap is not owned.
class BitmapLayer {
public:
    BitmapLayer(const Rect& rect, const Bitmap* bitmap, const Point* offset);
    virtual ~BitmapLayer() = default;

    // Draws the part inside area (null: everything; an empty area: the whole layer).
    virtual void draw(DrawContext& context, const Rect* area);
    virtual void setBitmap(const Bitmap* bitmap) { bitmap_ = bitmap; }
    virtual void setRect(const Rect& rect) { rect_ = rect; }
    virtual void setBlendMode(int mode) { blendMode_ = mode; }
    virtual void setOpacity(float opacity) { opacity_ = opacity; }
    virtual void getRect(Rect& rect) const { rect = rect_; }

    const Bitmap* bitmap() const { return bitmap_; }
    Point offset() const { return offset_; }
    int blendMode() const { return blendMode_; }
    float opacity() const { return opacity_; }

private:
    Rect rect_;
    Point offset_;
    const Bitmap* bitmap_;
    int blendMode_ = kBlendAlpha;
    float opacity_ = 1.0f;
};

} // namespace orvan
