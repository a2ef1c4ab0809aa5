#pragma once

#include "gui/Color.h"
#include "gui/Control.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace orvan {

// The output as a min/max envelope per pair of pixel columns, read from the analyser ring
// while the audio thread writes it, with a cursor where it writes next (long windows only).
class Oscilloscope : public Control {
public:
    static constexpr int32_t kCursorWindow = 8192;

    Oscilloscope(const Rect& size, Color fill, Color marked);

    // ring: capacity samples, of which the first window are shown; not owned.
    void setBuffer(const std::atomic<float>* ring, int32_t capacity, int32_t window, int32_t writePosition);
    void setVerticalZoom(float zoom) { verticalZoom_ = zoom; }
    void setFilled(bool filled) { filled_ = filled; }
    float verticalZoom() const { return verticalZoom_; }
    bool filled() const { return filled_; }
    int32_t window() const { return window_; }

    void setViewSize(const Rect& size) override;
    void draw(DrawContext& context) override;

    // Scans the ring into the point list: minima left to right, then maxima back, relative to
    // (left, top + half height). Returns the number of points.
    int32_t scan();
    const float* points() const { return points_.data(); }

private:
    Color fill_;
    Color marked_;
    const std::atomic<float>* ring_ = nullptr;
    int32_t capacity_ = 0;
    int32_t window_ = 0;
    int32_t writePosition_ = 0;
    float verticalZoom_ = 0.35f;
    bool filled_ = true;
    std::vector<float> points_; // two floats a point, two points a column pair
};

} // namespace orvan
