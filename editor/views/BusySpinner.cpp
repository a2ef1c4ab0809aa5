/*
 * Draws evenly spaced ring sectors around the control's centre and turns them by value_; draw asks
 * slice for the angles of each one.
 */
#include "editor/views/BusySpinner.h"

#include "gui/DrawContext.h"

#include <cmath>
#include <numbers>

namespace orvan {

namespace {
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr int32_t kMaxSlices = 360;
} // namespace

BusySpinner::BusySpinner(const Rect& size)
    : Control(size, nullptr, nullptr), outerX_(float(size.width()) / 2.0f), outerY_(float(size.height()) / 2.0f),
      innerX_(float(size.width()) / 4.0f), innerY_(float(size.height()) / 4.0f)
{
}

void BusySpinner::setRadii(float outerX, float outerY, float innerX, float innerY)
{
    outerX_ = outerX;
    outerY_ = outerY;
    innerX_ = innerX;
    innerY_ = innerY;
}

BusySpinner::Slice BusySpinner::slice(float value, int32_t n) const
{
    const float step = 1.0f / float(slices_);
    float v = value;
    for (int32_t i = 0; i < n; ++i)
        v += step;
    // Only the fraction of a turn counts. With 3 slices, value 0.5 and n 2, v is about 1.167, so
    // the start is a sixth of a turn, pi / 3, and the sweep is pi / 3 too.
    return {(v - std::trunc(v)) * kTwoPi, std::numbers::pi_v<float> / float(slices_)};
}

void BusySpinner::draw(DrawContext& context)
{
    setDirty(false);
    // Zero slices would divide by zero in slice, and a non-finite value would yield unusable
    // angles.
    if (slices_ <= 0 || slices_ > kMaxSlices || !std::isfinite(value_))
        return;
    context.setDrawColor(color_);
    const float cx = float(size_.left) + float(size_.width()) / 2.0f;
    const float cy = float(size_.top) + float(size_.height()) / 2.0f;
    for (int32_t i = 0; i < slices_; ++i) {
        const Slice s = slice(value_, i);
        context.fillRingSector(cx, cy, outerX_, outerY_, innerX_, innerY_, s.start, s.sweep);
    }
}

} // namespace orvan
