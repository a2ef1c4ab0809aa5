/*
 * Turns vertical mouse travel into a knob value. A press stores the start point, value and scale
 * in drag_, and each move works out the value from these instead of adding to the previous value.
 * The centre detent is a band of pixels between bandLow_ and bandHigh_ in which the travel counts
 * as zero; equal limits mean that there is no band.
 */
#include "gui/AnimKnob.h"

#include "gui/Frame.h"
#include "gui/Slider.h"

#include <cmath>
#include <cstdlib>

namespace orvan {

namespace {

// Into 0..1 by whole turns; a negative value counts back from 1.
float wrapTurn(float v)
{
    // -0.25 becomes 1 - 0.25 = 0.75 and 1.25 becomes 0.25; both 1 and -1 end at 0.
    if (v < 0.0f)
        v = 1.0f - std::fabs(v - std::trunc(v));
    return v - std::trunc(v);
}

int sign(int32_t n)
{
    return (n > 0) - (n < 0);
}

} // namespace

AnimKnob::AnimKnob(const Rect& size, ControlListener* listener, const Bitmap* bitmap)
    : Control(size, listener, bitmap)
{
}

bool AnimKnob::spansZero() const
{
    // The limits may be given in either order. A range that only touches zero at one end does not
    // count.
    return (minimum_ < 0 && maximum_ > 0) || (minimum_ > 0 && maximum_ < 0);
}

void AnimKnob::startBand(int32_t y)
{
    bandLow_ = y - detentSize_;
    bandHigh_ = y + detentSize_;
}

int AnimKnob::mouseDown(DrawContext&, Point local, uint32_t buttons)
{
    buttons = dragButtons(buttons, true);
    if (!(buttons & MouseButton::left))
        return 1;
    if (buttons & MouseButton::ctrl) {
        // A click with ctrl restores the default and leaves drag_ as it was.
        setValue(defaultValue_);
        reportChange(*this);
        return 2;
    }
    drag_.start = local;
    drag_.startValue = getValue();
    drag_.valuePerPixel = 1.0f / DragState::pixelsPerRange(buttons, frameStep_, fineFactor_, endless_);
    drag_.buttons = buttons;
    bandLow_ = bandHigh_ = local.y;
    if (centreDetent_ && spansZero() && getIntValue() == 0)
        startBand(local.y);
    if (parent_)
        parent_->setCursor(int(PortCursor::sizeNorthSouth));
    return 1;
}

bool AnimKnob::mouseMoved(DrawContext&, Point local, uint32_t buttons)
{
    buttons = dragButtons(buttons, false);
    const int32_t before = getIntValue();
    const bool hadBand = bandLow_ != bandHigh_;
    const int32_t y = local.y;
    float d;
    if (!hadBand)
        d = float(drag_.start.y - y);
    else if (y >= bandLow_ && y <= bandHigh_)
        d = 0.0f;
    else if (y < bandLow_)
        d = float(drag_.start.y - detentSize_ - y);
    else
        d = float(drag_.start.y + detentSize_ - y);

    drag_.changeSpeed(buttons, d, frameStep_, fineFactor_, endless_);
    float v = d * drag_.valuePerPixel + drag_.startValue;
    if (endless_)
        v = wrapTurn(v);
    setValue(v);
    clampValue();

    if (!hadBand && centreDetent_ && spansZero() && before != 0) {
        const int32_t now = getIntValue();
        const bool crossed = now == 0 || sign(now) == -sign(before);
        // Only a small step is caught. With a range of -64..64 the limit is 128 / 16 = 8, so 3 to
        // -2 stops at zero while 20 to -20 passes through.
        if (std::abs(before - now) < std::abs(maximum_ - minimum_) / 16 && crossed) {
            // The drag starts anew from zero at this point, so later travel is measured from the
            // band's centre.
            drag_.start.y = y;
            startBand(y);
            setIntValue(0);
            drag_.startValue = getValue();
        }
    }
    reportChange(*this);
    return (buttons & MouseButton::left) != 0;
}

void AnimKnob::mouseUp(DrawContext&, Point, uint32_t)
{
    if (parent_)
        parent_->setCursor(int(PortCursor::standard));
}

bool AnimKnob::onWheel(DrawContext* context, Point where, float distance)
{
    if (endless_) {
        const float s = wheelStep_ * distance;
        float e = value_ + s;
        if (e < 0.0f)
            e = 1.0f - std::fabs(e - std::trunc(e));
        // Stores the wrapped result less one step, for the step still to be added: 0.95 with a
        // step of 0.1 wraps to 0.05 and is stored as -0.05.
        value_ = e - std::trunc(e) - s;
    }
    return Control::onWheel(context, where, distance);
}

} // namespace orvan
