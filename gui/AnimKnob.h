#pragma once

#include "gui/Control.h"
#include "gui/DragState.h"

namespace orvan {

// A sprite knob dragged up and down; optionally endless (wrapping), and with a centre
// detent that holds a range across zero at 0 for a few pixels.
class AnimKnob : public Control {
public:
    AnimKnob(const Rect& size, ControlListener* listener, const Bitmap* bitmap);

    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    bool mouseMoved(DrawContext& context, Point local, uint32_t buttons) override;
    void mouseUp(DrawContext& context, Point local, uint32_t buttons) override;
    bool onWheel(DrawContext* context, Point where, float distance) override;

    virtual void setFineFactor(float factor) { fineFactor_ = factor; }
    virtual void setEndless(bool endless) { endless_ = endless; }
    virtual void setCentreDetent(bool on) { centreDetent_ = on; }
    virtual void setDetentSize(int32_t pixels) { detentSize_ = pixels; }

private:
    bool spansZero() const;
    void startBand(int32_t y);

    DragState drag_;
    int32_t bandLow_ = 0;
    int32_t bandHigh_ = 0;
    float fineFactor_ = 7.5f;
    int32_t detentSize_ = 15;
    bool endless_ = false;
    bool centreDetent_ = true;
};

} // namespace orvan
