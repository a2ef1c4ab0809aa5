/*
 * Draws lamps by stacking sprite frames: the unlit frame under every lamp, then the lit and glow
 * frames over those that are on. The value is read afresh at each draw.
 */
#include "gui/Led.h"

#include "gui/Bitmap.h"
#include "gui/BlendMode.h"
#include "gui/DrawContext.h"

namespace orvan {

Led::Led(const Rect& size, ControlListener* listener, const Bitmap* bitmap) : Control(size, listener, bitmap)
{
    mouseEnabled_ = false;
    disabled_ = true;
}

// The value stays as it is: a left click marks the view dirty, redraws and notifies the listener.
// The result is 2 whichever button was pressed.
int Led::mouseDown(DrawContext&, Point, uint32_t buttons)
{
    if (buttons & MouseButton::left) {
        setDirty(true);
        redraw(false);
        if (listener_)
            listener_->valueChanged(this);
    }
    return 2;
}

void Led::draw(DrawContext& context)
{
    if (!bitmap_)
        return;
    constexpr float kContrast = 0.5f;
    const int32_t lamp = bitmap_->frameWidth();
    const int32_t range = maximum_ - minimum_;
    const bool square = size_.width() == size_.height();
    const int32_t lamps = square ? range : range + 1;
    const int32_t longer = size_.height() > size_.width() ? size_.height() : size_.width();
    const bool vertical = size_.height() > size_.width();
    // Spreads the row so that its last lamp ends near the far edge: length 100, lamp 20 and range
    // 4 give offsets 0, 20, 40, 60 and 80. The test also keeps a zero range out of the division.
    const int32_t spacing = range >= 2 ? (longer - lamp) / range : 1;
    // Counted from the minimum, so minimum 1 and value 3 light index 2. In a row, a value outside
    // the range matches no index and leaves every lamp unlit.
    const int32_t lit = getIntValue() - minimum_;
    const float brightness = square ? getValue() : 1.0f;
    const Point unlit = bitmap_->frameForValue(0.0f, frameStep_);
    const Point on = bitmap_->frameForValue(0.5f, frameStep_);
    const Point glow = bitmap_->frameForValue(1.0f, frameStep_);

    for (int32_t i = 0; i < lamps; ++i) {
        const int32_t offset = i * spacing;
        const Rect r = vertical ? Rect{size_.left, size_.top + offset, size_.left + lamp, size_.top + offset + lamp}
                                : Rect{size_.left + offset, size_.top, size_.left + offset + lamp, size_.top + lamp};
        context.setBlendMode(kBlendAlpha);
        context.drawBitmapAt(bitmap_, r, 1.0f, kContrast, unlit);
        if (!square && i != lit)
            continue;
        context.drawBitmapAt(bitmap_, r, brightness, kContrast, on);
        context.setBlendMode(kBlendPlus);
        context.drawBitmapAt(bitmap_, r, brightness, kContrast, glow);
    }
    // The last lamp may have left the additive mode set, which would otherwise carry over to later
    // drawing in this context.
    context.setBlendMode(kBlendAlpha);
}

} // namespace orvan
