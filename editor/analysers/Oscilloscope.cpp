/*
 * Draws a window of a sample ring as a low/high outline with a cursor at the write position.
 * Resizing allocates the points, setBuffer keeps only a pointer to the ring, and each draw has
 * scan rebuild the outline from the samples as they are then. The ring must therefore stay alive
 * as long as the view may draw it.
 */
#include "editor/analysers/Oscilloscope.h"

#include "gui/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace orvan {

Oscilloscope::Oscilloscope(const Rect& size, Color fill, Color marked)
    : Control(size, nullptr, nullptr), fill_(fill), marked_(marked)
{
    setViewSize(size);
}

void Oscilloscope::setViewSize(const Rect& size)
{
    Control::setViewSize(size);
    const int32_t columns = std::max(size.width() / 2, 0);
    // A column is two pixels wide and needs an x and y for each edge: width 101 gives 50 columns
    // and 200 floats.
    points_.assign(size_t(columns) * 4, 0.0f);
}

void Oscilloscope::setBuffer(const std::atomic<float>* ring, int32_t capacity, int32_t window, int32_t writePosition)
{
    ring_ = ring;
    capacity_ = std::max(capacity, 0);
    // Keeping the window within the capacity keeps scan's reads inside the ring.
    window_ = std::clamp(window, 0, capacity_);
    writePosition_ = writePosition;
    setDirty(true);
}

int32_t Oscilloscope::scan()
{
    const int32_t columns = int32_t(points_.size() / 4);
    if (!ring_ || window_ <= 0 || columns <= 0)
        return 0;
    const float perColumn = float(window_) / float(columns);
    const int32_t scanned = int32_t(std::floor(perColumn));
    const float half = float(size_.height()) / 2.0f;
    const float gain = verticalZoom_ * 1.75f + 0.25f;
    for (int32_t i = 0; i < columns; ++i) {
        const int32_t start = std::min(int32_t(float(i) * perColumn), window_);
        const int32_t end = std::min(start + scanned, window_);
        // Starting at zero makes the outline of each column touch the middle line, even if its
        // samples share one sign.
        float low = 0.0f, high = 0.0f;
        for (int32_t k = start; k < end; ++k) {
            const float v = ring_[k].load(std::memory_order_relaxed);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        const float x = float(2 * i) + 0.5f;
        // The low edge runs left to right and the high edge is stored backwards, so the points
        // form one closed loop; with 50 columns, column 0 fills points 0 and 99.
        const size_t down = size_t(i) * 2, up = size_t(2 * columns - 1 - i) * 2;
        points_[down] = x;
        points_[down + 1] = half * low * gain;
        points_[up] = x;
        points_[up + 1] = half * high * gain;
    }
    return 2 * columns;
}

void Oscilloscope::draw(DrawContext& context)
{
    setDirty(false);
    const int32_t count = scan();
    if (count == 0)
        return;
    const float half = float(size_.height()) / 2.0f;
    const float middle = float(size_.top) + half;
    context.setDrawColor(fill_);
    context.setLineWidth(1.0f);
    if (filled_)
        context.fillPolygon(points_.data(), count, float(size_.left), middle);
    else
        context.framePolygon(points_.data(), count, float(size_.left), middle);

    if (window_ < kCursorWindow || writePosition_ < 0 || writePosition_ > window_)
        return;
    const float where = float(writePosition_) / float(window_) * float(size_.width());
    const float x = float(size_.left) + where;
    if (!filled_) {
        context.drawLine(x, float(size_.top), x, float(size_.bottom));
        return;
    }
    const int32_t columns = count / 2;
    // A write position equal to the window puts the cursor at the full width, one column past the
    // end: at width 100, 50 becomes 49.
    const int32_t g = std::min(int32_t(where) / 2, columns - 1);
    const float low = middle + points_[size_t(g) * 2 + 1];
    const float high = middle + points_[size_t(count - 1 - g) * 2 + 1];
    // Over a filled shape the cursor is split in three, with the marked colour only where it
    // crosses the fill.
    context.drawLine(x, float(size_.top), x, low);
    context.drawLine(x, high, x, float(size_.bottom));
    context.setDrawColor(marked_);
    context.drawLine(x, low, x, high);
}

} // namespace orvan
