/*
 * Drags a normalised value left and right and paints it as a bar. mouseDown records the start
 * point, start value and slope in drag_, mouseMoved derives the new value from them, and
 * reportChange repaints before it tells the listener. draw chooses between sprite tiles, a bar
 * from the left edge, and a bar growing from the centre when the range crosses zero.
 */
#include "gui/Slider.h"

#include "gui/Bitmap.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

constexpr int32_t kCornersLeft = 9;
constexpr int32_t kCornersRight = 6;
constexpr int32_t kCornersAll = 15;
constexpr float kMinBar = 1.0f;
constexpr float kBarWidening = 0.33f;
constexpr float kTileContrast = 0.5f;

// Zero must lie strictly inside the range, so 0..10 does not count; the limits may come in either
// order.
bool spansZero(int32_t minimum, int32_t maximum)
{
    return (minimum < 0 && maximum > 0) || (minimum > 0 && maximum < 0);
}

} // namespace

void reportChange(Control& control)
{
    if (!control.isDirty())
        return;
    control.redraw(false);
    if (control.listener())
        control.listener()->valueChanged(&control);
}

Slider::Slider(const Rect& size, ControlListener* listener, const Bitmap* bitmap) : Control(size, listener, bitmap) {}

int Slider::mouseDown(DrawContext&, Point local, uint32_t buttons)
{
    buttons = dragButtons(buttons, true);
    if (!(buttons & MouseButton::left))
        return 1;
    // A ctrl press restores the default and returns before drag_ is filled, so it starts no drag.
    if (buttons & MouseButton::ctrl) {
        setValue(defaultValue_);
        reportChange(*this);
        return 2;
    }
    drag_.start = local;
    drag_.startValue = getValue();
    // Value change per pixel: at 200 pixels per range, moving 50 pixels changes the value by 0.25.
    drag_.valuePerPixel = 1.0f / DragState::pixelsPerRange(buttons, frameStep_, fineFactor_, false);
    drag_.buttons = buttons;
    if (parent_)
        parent_->setCursor(int(PortCursor::sizeWestEast));
    return 1;
}

bool Slider::mouseMoved(DrawContext&, Point local, uint32_t buttons)
{
    buttons = dragButtons(buttons, false);
    const float d = float(local.x - drag_.start.x);
    drag_.changeSpeed(buttons, d, frameStep_, fineFactor_, false);
    // Computed from the start value held in drag_ and not from the current value, so clamping or
    // rounding of single moves does not add up.
    setValue(d * drag_.valuePerPixel + drag_.startValue);
    reportChange(*this);
    return (buttons & MouseButton::left) != 0;
}

void Slider::mouseUp(DrawContext&, Point, uint32_t)
{
    if (parent_)
        parent_->setCursor(int(PortCursor::standard));
}

void Slider::draw(DrawContext& context)
{
    if (!spansZero(minimum_, maximum_)) {
        if (bitmap_)
            drawTiles(context);
        else
            drawBar(context);
        return;
    }
    if (bitmap_)
        context.drawBitmapAt(bitmap_, size_, 1.0f, kTileContrast, bitmapOffset_);
    drawCentredBar(context);
}

void Slider::drawTiles(DrawContext& context)
{
    // The sprite is 3 columns (left end, middle, right end) by 2 rows (track, fill): 30 x 20
    // pixels gives tiles of 10 x 10.
    const int32_t t = bitmap_->width() / 3;
    const int32_t th = bitmap_->height() / 2;
    if (t <= 0 || th <= 0)
        return;
    const float top = float(size_.top);
    const float bottom = float(size_.bottom);
    // A width below t crops the tile instead of squeezing it, which lets repeat finish with a
    // partial tile. Vertically the tile stretches to the control's height.
    auto tile = [&](int32_t column, int32_t row, int32_t x, int32_t width) {
        if (width <= 0)
            return;
        const Rect source{column * t, row * th, column * t + width, (row + 1) * th};
        context.drawBitmap(bitmap_, RectF{float(x), top, float(x + width), bottom}, source, 1.0f, kTileContrast);
    };
    auto repeat = [&](int32_t row, int32_t from, int32_t to) {
        for (int32_t x = from; x < to; x += t)
            tile(1, row, x, std::min(t, to - x));
    };
    const int32_t x = size_.left;
    tile(0, 0, x, t);
    repeat(0, x + t, size_.right - t);
    tile(2, 0, size_.right - t, t);
    // Both end tiles are drawn even at value 0, so only the middle grows: width 100 with t = 10 at
    // value 0.5 gives 40, and at value 1 the right end tile stops exactly at the right edge.
    const int32_t filled = int32_t(std::trunc(float(size_.width() - 2 * t) * getValue()));
    tile(0, 1, x, t);
    repeat(1, x + t, x + t + filled);
    tile(2, 1, x + t + filled, t);
}

void Slider::drawBar(DrawContext& context)
{
    const bool hovered = hover_ != 0;
    const float left = float(size_.left);
    const float right = float(size_.right);
    const float top = float(size_.top);
    const float bottom = float(size_.bottom);
    const float p = left + getValue() * float(size_.width());
    const float r = edgeRadius_;
    const int32_t m = edgeCorners_;

    context.setDrawColor(fillColor.pick(hovered));
    // Near the right edge the fill reaches into the rounded corners, so it rounds its own right
    // side with what remains of the radius: r = 6 with 2 pixels left gives 4.
    if (right - p < r)
        context.fillRect(left, top, p, bottom, r - (right - p), kCornersAll & m);
    else
        context.fillRect(left, top, p, bottom, r, kCornersLeft & m);
    context.setDrawColor(emptyColor.pick(hovered));
    context.fillRect(p, top, right, bottom, r, (p - left < r ? kCornersAll : kCornersRight) & m);
}

void Slider::drawCentredBar(DrawContext& context)
{
    const bool hovered = hover_ != 0;
    const float left = float(size_.left);
    const float right = float(size_.right);
    const float top = float(size_.top);
    const float bottom = float(size_.bottom);
    const float p = left + getValue() * float(size_.width());
    // The centre is a whole pixel while p is not: at width 101 and value 0.5, c is 50 and p is
    // 50.5 from the left.
    const float c = left + float(size_.width() / 2);
    const float r = edgeRadius_;
    const int32_t m = edgeCorners_;

    context.setDrawColor(emptyColor.pick(hovered));
    float from, to;
    if (getValue() < 0.5f) {
        context.fillRect(left, top, p, bottom, r, kCornersLeft & m);
        from = p;
        to = c;
    } else {
        context.fillRect(left, top, c, bottom, r, kCornersLeft & m);
        from = c;
        to = p;
    }
    // Keeps a mark visible at the centre value: a bar from 50 to 50.5 becomes 49.67 to 50.83.
    if (to - from < kMinBar) {
        from -= kBarWidening;
        to += kBarWidening;
    }
    float radius = r;
    int32_t corners = 0;
    if (r > right - to) {
        radius = r - (right - to);
        corners = kCornersRight;
    } else if (r > from - left) {
        radius = r - (from - left);
        corners = kCornersLeft;
    }
    context.setDrawColor(fillColor.pick(hovered));
    context.fillRect(from, top, to, bottom, radius, corners & m);
    context.setDrawColor(emptyColor.pick(hovered));
    // Starts at the widened end, so this last fill does not paint over the bar.
    context.fillRect(to, top, right, bottom, r, kCornersRight & m);
}

} // namespace orvan
