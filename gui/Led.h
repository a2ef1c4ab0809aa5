#pragma once

#include "gui/Control.h"

namespace orvan {

// A lamp, or a row of lamps, drawn from a three-frame sprite (unlit, lit, glow).
// Square: one lamp per range step, as bright as the value; otherwise range + 1 lamps of
// which the one at the integer value is lit.
class Led : public Control {
public:
    Led(const Rect& size, ControlListener* listener, const Bitmap* bitmap);

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    void setValue(float value) override { value_ = value; }
};

} // namespace orvan
