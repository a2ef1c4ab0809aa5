#pragma once

#include "gui/Control.h"

namespace orvan {

// A sprite button: a click steps through the bitmap's frames (or toggles); a momentary
// button is 1 while pressed and reports the release inside it.
class Button : public Control {
public:
    Button(const Rect& size, ControlListener* listener, const Bitmap* bitmap, bool momentary);

    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    bool mouseMoved(DrawContext& context, Point local, uint32_t buttons) override;
    void mouseUp(DrawContext& context, Point local, uint32_t buttons) override;

    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }

protected:
    bool containsLocal(Point local) const;
    // Paints the control and tells the listener, when its value changed.
    void reportIfDirty();

    bool momentary_;
};

} // namespace orvan
