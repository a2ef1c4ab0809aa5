/*
 * Turns pointer positions into one of several equal segments and paints those segments. Presses
 * and moves both go through select, which converts the position to a normalised value, stores it,
 * and repaints and notifies the listener only if the control is dirty. Painting goes to Control
 * when there is a bitmap; otherwise draw lays out labelled boxes and uses the last hover point to
 * highlight one.
 */
#include "gui/SelectButton.h"

#include "gui/Bitmap.h"
#include "gui/DrawContext.h"

#include <algorithm>
#include <cstring>

namespace orvan {

namespace Corners {
constexpr int32_t left = 9;
constexpr int32_t right = 6;
} // namespace Corners

SelectButton::SelectButton(const Rect& size, ControlListener* listener, const Bitmap* bitmap, bool dragSelection)
    : Control(size, listener, bitmap), dragSelection_(dragSelection)
{
}

// Pieces longer than a label are cut. An empty string still sets one blank label, so only null
// gives false.
bool SelectButton::setEntries(const char* text)
{
    if (!text)
        return false;
    int set = 0;
    const char* piece = text;
    while (set < kMaxLabels) {
        const char* bar = std::strchr(piece, '|');
        const size_t length = bar ? size_t(bar - piece) : std::strlen(piece);
        copyTextCut(labels_[set], sizeof labels_[set], piece, length);
        ++set;
        if (!bar)
            break;
        piece = bar + 1;
    }
    setDirty(true);
    return set > 0;
}

void SelectButton::setFont(int32_t index, float size, float weight, float interval, float width)
{
    font_ = FontStyle{index, size, weight, interval, width};
    setDirty(true);
}

// A bitmap with more columns than rows makes the control vertical. The result is clamped to 0..1,
// so a drag outside the control picks an end segment.
float SelectButton::positionAt(Point local) const
{
    const bool vertical = bitmap_ && bitmap_->rows() < bitmap_->columns();
    const int32_t extent = vertical ? size_.height() : size_.width();
    if (extent <= 0)
        return 0.0f;
    const float p = float(vertical ? local.y : local.x) / float(extent);
    return std::clamp(p, 0.0f, 1.0f);
}

void SelectButton::select(Point local)
{
    // The segment under the pointer, as drawn: the value of its integer step. (Snapping
    // the raw position would give the first pixel of a segment to the one before.)
    float position = positionAt(local);
    const int32_t segments = maximum_ - minimum_ + 1;
    if (segments >= 2 && boundType_ != BindType::ranged) {
        // With 4 segments, position 0.5 gives segment 2 and so the value 2/3. Position 1.0 would
        // give segment 4, which the min brings back to 3.
        const int32_t segment = std::min(int32_t(position * float(segments)), segments - 1);
        position = float(segment) / float(segments - 1);
    }
    setValue(position);
    if (!isDirty())
        return;
    redraw(false);
    if (listener_)
        listener_->valueChanged(this);
}

int SelectButton::mouseDown(DrawContext&, Point local, uint32_t buttons)
{
    if (!(buttons & MouseButton::left))
        return 2;
    select(local);
    return dragSelection_ ? 1 : 2;
}

bool SelectButton::mouseMoved(DrawContext&, Point local, uint32_t buttons)
{
    select(local);
    return (buttons & MouseButton::left) != 0;
}

void SelectButton::mouseHovered(Point local)
{
    hoverPoint_ = local;
    setDirty(true);
    redraw(false);
}

void SelectButton::draw(DrawContext& context)
{
    if (bitmap_) {
        Control::draw(context);
        return;
    }
    const int32_t segments = maximum_ - minimum_ + 1;
    if (segments <= 0)
        return;
    const int32_t w = size_.width();
    const bool hovered = hover_ != 0;
    const int32_t selected = getIntValue() - minimum_;
    context.setFont(font_.index, font_.size, font_.weight, font_.interval, font_.width);
    context.setLineWidth(1.0f);
    for (int32_t l = 0; l < segments; ++l) {
        // Neighbours share an edge computed by the same formula, so rounding leaves no gap: width
        // 100 in 3 segments gives 0-33, 33-66 and 66-100.
        const int32_t from = l * w / segments;
        const int32_t to = (l + 1) * w / segments;
        const bool segmentHovered = hovered && hoverPoint_.x >= from && hoverPoint_.x <= to - 1 &&
            hoverPoint_.y >= 0 && hoverPoint_.y <= size_.height() - 1;
        const bool isSelected = l == selected;
        const float x = float(size_.left + from);
        // The divider lies on the last pixel column of the previous box, so the fill of this
        // segment, drawn next, does not cover it.
        if (segments > 2 && l > 0) {
            context.setDrawColor(fillColor.normal);
            context.drawLine(x - 0.5f, float(size_.top) + 0.5f, x - 0.5f, float(size_.bottom) - 0.5f);
        }
        // A single segment is both first and last and gets all four corner bits, 9 | 6 = 15.
        int32_t corners = 0;
        if (l == 0)
            corners |= Corners::left;
        if (l == segments - 1)
            corners |= Corners::right;
        context.setDrawColor((isSelected ? fillColor : emptyColor).pick(segmentHovered));
        const Rect box{size_.left + from, size_.top, size_.left + to, size_.bottom};
        context.fillRectI(box, edgeRadius_, corners & edgeCorners_);
        const char* text = label(l);
        if (*text) {
            context.setFontColor(packColor((isSelected ? textColor : fillColor).pick(segmentHovered)));
            context.drawText(text, box, DrawContext::kAlignCenter, true);
        }
    }
}

} // namespace orvan
