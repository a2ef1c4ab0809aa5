#pragma once

#include "gui/Color.h"
#include "gui/Control.h"

#include <cstdint>

namespace orvan {

// The trance gate's step editor: one or two rows of up to 32 on/off steps, painted on or off
// by dragging across them, a loop-start marker and the play position.
class GatePatternView : public Control {
public:
    static constexpr uint32_t kDefaultMask = 0x75757575u;
    static constexpr int kDefaultBlendMode = 28;

    struct Colors {
        Color empty{187, 187, 187, 255};
        Color fill{0, 0, 0, 255};
        Color play{255, 255, 255, 255};
        Color grid{255, 255, 255, 255};
    };

    GatePatternView(const Rect& size, ControlListener* listener, const Colors& colors, int blendMode = kDefaultBlendMode);
    const Colors& colors() const { return colors_; }

    // The masks as little-endian 32-bit words, bit i = step i on.
    void setMasks(const uint8_t* first, const uint8_t* second);
    void getMasks(uint8_t* first, uint8_t* second) const;
    uint32_t mask(int row) const { return masks_[row & 1]; }
    void setPlayPosition(float steps);
    void setStepCount(int32_t steps);
    void setRowCount(int32_t rows);
    void setShuffle(int32_t amount, int32_t period);
    int32_t loopStart() const { return loopStart_; }
    void setLoopStart(int32_t step) { loopStart_ = step; }
    int32_t stepCount() const { return steps_; }
    int32_t rowCount() const { return rows_; }
    int32_t shuffleOffset() const { return shuffleOffset_; }

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point where, uint32_t buttons) override;
    bool mouseMoved(DrawContext& context, Point where, uint32_t buttons) override;

private:
    float stepWidth() const { return float(size_.width()) / float(steps_); }
    int32_t columnAt(int32_t x) const;
    void setStep(int32_t step, bool on);
    void changed();

    Colors colors_;
    int blendMode_;
    uint32_t masks_[2] = {kDefaultMask, kDefaultMask};
    int32_t steps_ = 16;
    int32_t rows_ = 2;
    int32_t dragRow_ = 0;
    int32_t shuffleOffset_ = 0;
    int32_t shufflePeriod_ = 2;
    int32_t loopStart_ = 0;
    bool markerDrag_ = false;
    bool paintOn_ = true;
    float playPosition_ = -1.0f;
};

} // namespace orvan
