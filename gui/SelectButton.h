#pragma once

#include "gui/Control.h"
#include "gui/ControlStyle.h"

namespace orvan {

// A row of segments, one per integer step of the range; a click (or a drag) picks the
// segment under the pointer. Drawn from a sprite, or as labelled boxes without one.
class SelectButton : public Control {
public:
    static constexpr int kMaxLabels = 8;
    static constexpr int kMaxLabelBytes = 15;

    SelectButton(const Rect& size, ControlListener* listener, const Bitmap* bitmap, bool dragSelection);

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    bool mouseMoved(DrawContext& context, Point local, uint32_t buttons) override;
    void mouseHovered(Point local) override;

    // Labels separated by "|"; segments past the eighth have none. False when no label
    // was set.
    virtual bool setEntries(const char* text);
    virtual void setFont(int32_t index, float size, float weight, float interval, float width);

    const char* label(int i) const { return i >= 0 && i < kMaxLabels ? labels_[i] : ""; }
    float positionAt(Point local) const;

    ColorPair emptyColor = kWhitePair;
    ColorPair fillColor = kBlackPair;
    ColorPair textColor = kWhitePair;

private:
    void select(Point local);

    bool dragSelection_;
    char labels_[kMaxLabels][kMaxLabelBytes + 1] = {};
    FontStyle font_;
    Point hoverPoint_;
};

} // namespace orvan
