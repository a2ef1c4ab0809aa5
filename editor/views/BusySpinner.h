#pragma once

#include "gui/Color.h"
#include "gui/Control.h"

#include <cstdint>

namespace orvan {

// A ring of slices that turns with the control's value (0 to 1 is one turn) while
// background work runs.
class BusySpinner : public Control {
public:
    explicit BusySpinner(const Rect& size);

    void setColor(Color color) { color_ = color; }
    void setSlices(int32_t slices) { slices_ = slices; }
    void setRadii(float outerX, float outerY, float innerX, float innerY);

    // The n-th slice's start angle and sweep for value v (slices spread over the ring, each
    // half its share wide).
    struct Slice {
        float start, sweep;
    };
    Slice slice(float value, int32_t n) const;
    int32_t slices() const { return slices_; }

    void draw(DrawContext& context) override;

private:
    Color color_{255, 255, 255, 255};
    int32_t slices_ = 3;
    float outerX_, outerY_, innerX_, innerY_;
};

} // namespace orvan
