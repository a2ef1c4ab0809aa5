#pragma once

#include "gui/Control.h"
#include "gui/ControlStyle.h"
#include "gui/DragState.h"

namespace orvan {

// A horizontal bar dragged left and right: a filled bar in two colours (from the centre
// for a range across zero), or a six-tile sprite (track and fill, each ends and middle).
class Slider : public Control {
public:
    Slider(const Rect& size, ControlListener* listener, const Bitmap* bitmap);

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    bool mouseMoved(DrawContext& context, Point local, uint32_t buttons) override;
    void mouseUp(DrawContext& context, Point local, uint32_t buttons) override;

    virtual void setFineFactor(float factor) { fineFactor_ = factor; }

    ColorPair emptyColor{{187, 187, 187, 255}, {187, 187, 187, 255}};
    ColorPair fillColor = kBlackPair;

private:
    void drawTiles(DrawContext& context);
    void drawBar(DrawContext& context);
    void drawCentredBar(DrawContext& context);

    DragState drag_;
    float fineFactor_ = 7.5f;
};

// Reports a changed value: paints the control and calls its listener.
void reportChange(Control& control);

} // namespace orvan
