/*
 * Turns clicks into value changes. The mouse methods set the value, and the dirty flag then
 * decides whether the control is redrawn. A momentary button follows the pointer while held, but
 * its listener is not called during those moves.
 */
#include "gui/Button.h"

#include "gui/Bitmap.h"

#include <cmath>

namespace orvan {

Button::Button(const Rect& size, ControlListener* listener, const Bitmap* bitmap, bool momentary)
    : Control(size, listener, bitmap), momentary_(momentary)
{
}

bool Button::containsLocal(Point local) const
{
    return local.x >= 0 && local.y >= 0 && local.x < size_.width() && local.y < size_.height();
}

void Button::reportIfDirty()
{
    if (!isDirty())
        return;
    redraw(false);
    if (listener_)
        listener_->valueChanged(this);
}

int Button::mouseDown(DrawContext&, Point, uint32_t buttons)
{
    if (!(buttons & MouseButton::left))
        return 2;
    if (momentary_) {
        setValue(1.0f);
        reportIfDirty();
        return 1;
    }
    const int32_t frames = bitmap_ ? bitmap_->columns() * bitmap_->rows() : 0;
    if (!bitmap_) {
        setValue(1.0f - getValue());
    } else if (frames < 2) {
        // A one-frame button reports every click.
        setValue(1.0f);
        // The value may already be 1, and reportIfDirty passes over a control that is not dirty.
        setDirty(true);
    } else {
        // The 0.01 keeps value 1 on the last frame: with 4 frames, 1 * 3.99 gives frame 3, and the
        // next click wraps to 0.
        const int32_t current = int32_t(std::trunc(getValue() * (float(frames) - 0.01f)));
        setValue(float((current + 1) % frames) / float(frames - 1));
    }
    reportIfDirty();
    return 2;
}

bool Button::mouseMoved(DrawContext&, Point local, uint32_t buttons)
{
    const bool held = (buttons & MouseButton::left) != 0;
    if (!momentary_)
        return held;
    setValue(containsLocal(local) ? 1.0f : 0.0f);
    if (isDirty())
        redraw(false);
    return held;
}

void Button::mouseUp(DrawContext&, Point local, uint32_t)
{
    if (!momentary_)
        return;
    setValue(0.0f);
    redraw(true);
    // Releasing outside the button cancels the click: it is redrawn at 0 without a call.
    if (containsLocal(local) && listener_)
        listener_->valueChanged(this);
}

} // namespace orvan
