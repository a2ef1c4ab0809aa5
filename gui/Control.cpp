/*
 * Keeps a widget's value as a float from 0 to 1 and converts it to and from integers, scaled
 * floats and a bound program variable. The integer conversions share one private pair of
 * functions, so setters, getters and the variable agree on rounding. Setters only store; a redraw
 * is found later by comparing the value with the one last drawn. Of the code here, only the wheel
 * handler notifies the listener.
 */
#include "gui/Control.h"

#include "gui/Bitmap.h"
#include "gui/BoundVariable.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace orvan {
namespace {

// The constructor copies this, so a change reaches only controls created afterwards.
uint32_t gSystemDoubleClickTime = 400;

} // namespace

void Control::setSystemDoubleClickTime(uint32_t ms)
{
    gSystemDoubleClickTime = std::max(ms, kMinDoubleClickTime);
}

uint32_t Control::systemDoubleClickTime()
{
    return gSystemDoubleClickTime;
}

Control::Control(const Rect& size, ControlListener* listener, const Bitmap* bitmap)
    : View(size), listener_(listener), doubleClickTime_(gSystemDoubleClickTime), bitmap_(bitmap)
{
    mouseEnabled_ = true;
    setDirty(true);
}

// Each setter works out the value first and stores it once, so a reader on the GUI thread
// never sees an unclamped or half-converted value.
void Control::setValue(float value)
{
    // Unless the binding is ranged, the value snaps to the integer grid: with 0..127, 0.5 becomes
    // 63 and is stored as 63/127, about 0.496.
    value_ = boundType_ == BindType::ranged ? std::clamp(value, 0.0f, 1.0f) : valueOfInt(intValueOf(value));
}

void Control::clampValue()
{
    value_ = std::clamp(float(value_), 0.0f, 1.0f);
}

int32_t Control::intValueOf(float value) const
{
    const int32_t range = maximum_ - minimum_;
    // With a range of 1, the formula below would turn 0.5 into 1.99 x 0.5 = 0.995, cut to 0; this
    // case switches exactly at the middle.
    if (std::abs(range) == 1)
        return value >= 0.5f ? maximum_ : minimum_;
    // The added 0.99 keeps truncation from losing a step: 63 is stored as 63/127, and 127.99 times
    // that is about 63.5, which gives 63 again.
    const int32_t step = int32_t((float(range) + 0.99f) * value);
    return minimum_ + std::min(range, step);
}

float Control::valueOfInt(int32_t n) const
{
    const int32_t range = maximum_ - minimum_;
    const int32_t c = std::clamp(n, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
    if (std::abs(range) == 1)
        return c == minimum_ ? 0.0f : 1.0f;
    return range == 0 ? 0.0f : std::clamp(float(c - minimum_) / float(range), 0.0f, 1.0f);
}

int32_t Control::getIntValue() const
{
    return intValueOf(value_);
}

void Control::setIntValue(int32_t n)
{
    value_ = valueOfInt(n);
}

void Control::setRangedValue(float x)
{
    const int32_t range = maximum_ - minimum_;
    // With -12..12, x = 6 gives 18 / 24 = 0.75. An empty range gives 0 instead of a division by
    // zero.
    value_ = range == 0 ? 0.0f : std::clamp((x - float(minimum_)) / float(range), 0.0f, 1.0f);
}

float Control::getRangedValue() const
{
    return float(minimum_) + getValue() * float(maximum_ - minimum_);
}

void Control::setRange(int32_t minimum, int32_t maximum, int32_t precision)
{
    minimum_ = minimum;
    maximum_ = maximum;
    precision_ = precision;
}

void Control::bindVariable(void* variable, uint32_t typeCode)
{
    variable_ = variable;
    boundType_ = typeCode & 0xFFFF0000u;
    boundSize_ = (typeCode & 0xFFFFu) ? (typeCode & 0xFFFFu) : 255;
    // This must come last, as the type picks the conversion. The range should be set before
    // binding, because setRange does not recompute the stored value.
    readVariable();
}

void Control::readVariable()
{
    if (!variable_)
        return;
    switch (boundType_) {
    case BindType::ranged: setRangedValue(loadBound<float>(variable_)); break;
    case BindType::int8: setIntValue(loadBound<int8_t>(variable_)); break;
    case BindType::int16: setIntValue(loadBound<int16_t>(variable_)); break;
    case BindType::int32: setIntValue(loadBound<int32_t>(variable_)); break;
    case BindType::flag: setIntValue(loadBound<uint8_t>(variable_) ? maximum_ : minimum_); break;
    default: break;
    }
}

void Control::writeVariable()
{
    if (!variable_)
        return;
    switch (boundType_) {
    case BindType::ranged: storeBound<float>(variable_, getRangedValue()); break;
    // The cast keeps only the low bits, so the range must fit the bound type.
    case BindType::int8: storeBound<int8_t>(variable_, int8_t(getIntValue())); break;
    case BindType::int16: storeBound<int16_t>(variable_, int16_t(getIntValue())); break;
    case BindType::int32: storeBound<int32_t>(variable_, getIntValue()); break;
    case BindType::flag: storeBound<uint8_t>(variable_, getIntValue() == maximum_ ? 1 : 0); break;
    default: break;
    }
}

bool Control::isDirty() const
{
    return value_ != lastDrawnValue_ || dirty_;
}

void Control::setDirty(bool dirty)
{
    const float value = value_;
    // Adding 1 makes the two values differ at once. A value of 0 leaves a mark of 1, which a later
    // change to 1 would match, so dirty_ is kept as well.
    lastDrawnValue_ = dirty ? value + 1.0f : value;
    dirty_ = dirty;
}

bool Control::onWheel(DrawContext*, Point, float distance)
{
    value_ = std::clamp(value_ + wheelStep_ * distance, 0.0f, 1.0f);
    // At either end of the range the value stays put, and the listener is not called unless a
    // redraw was already pending.
    if (isDirty() && listener_)
        listener_->valueChanged(this);
    return true;
}

void Control::draw(DrawContext& context)
{
    if (!bitmap_)
        return;
    Point origin = bitmap_->frameForValue(getValue(), frameStep_);
    origin.x += bitmapOffset_.x;
    origin.y += bitmapOffset_.y;
    context.drawBitmapAt(bitmap_, size_, bitmapAlpha_, hover_ ? bitmap_->contrast() : 0.5f, origin);
}

void Control::setBitmap(const Bitmap* bitmap)
{
    bitmap_ = bitmap;
    setDirty(true);
}

void Control::setBitmapAlpha(float alpha)
{
    bitmapAlpha_ = alpha;
    setDirty(true);
}

uint32_t Control::clickClock() const
{
    if (parent_)
        return parent_->eventTime();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Control::isDoubleClick()
{
    // Unsigned differences stay right across the clock's wrap.
    const uint32_t now = clickClock();
    // With a limit of 400, clicks at 1000, 1300 and 1400 give false, true, false. Each call
    // records a click, so call this once per click.
    if (lastClickValid_ && now - lastClickTime_ < doubleClickTime_) {
        lastClickValid_ = false;
        return true;
    }
    lastClickTime_ = now;
    lastClickValid_ = true;
    return false;
}

} // namespace orvan
