/*
 * Edits and paints one or two rows of on/off steps, kept as one 32-bit mask per row with bit i for
 * step i. A press either grabs the loop marker or picks a row and paints or erases; mouseMoved
 * carries on with the choice stored in markerDrag_, dragRow_ and paintOn_. Mouse edits go through
 * changed(), which redraws and calls the listener, while the setters only mark the control dirty.
 */
#include "editor/views/GatePatternView.h"

#include "editor/views/PatternGeometry.h"
#include "gui/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {
// Puts the bytes together lowest first whatever the host's byte order: 5, 0, 0, 0 switches on
// steps 0 and 2.
uint32_t readWord(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }
void writeWord(uint32_t v, uint8_t* b)
{
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}
} // namespace

GatePatternView::GatePatternView(const Rect& size, ControlListener* listener, const Colors& colors, int blendMode)
    : Control(size, listener, nullptr), colors_(colors), blendMode_(blendMode)
{
}

void GatePatternView::setMasks(const uint8_t* first, const uint8_t* second)
{
    masks_[0] = readWord(first);
    masks_[1] = readWord(second);
    setDirty(true);
}

void GatePatternView::getMasks(uint8_t* first, uint8_t* second) const
{
    writeWord(masks_[0], first);
    writeWord(masks_[1], second);
}

void GatePatternView::setPlayPosition(float steps)
{
    if (steps == playPosition_)
        return;
    playPosition_ = steps;
    setDirty(true);
}

void GatePatternView::setStepCount(int32_t steps)
{
    steps_ = pattern::clampSteps(steps);
    setDirty(true);
}

void GatePatternView::setRowCount(int32_t rows)
{
    rows_ = std::clamp(rows, 1, 2);
    setDirty(true);
}

void GatePatternView::setShuffle(int32_t amount, int32_t period)
{
    // An amount of 60 with a period of 4 gives 120; draw then moves a shuffled start by 120/254 of
    // a step.
    shuffleOffset_ = amount * (period / 2);
    shufflePeriod_ = period;
    setDirty(true);
}

int32_t GatePatternView::columnAt(int32_t x) const
{
    const float w = stepWidth();
    return w > 0.0f ? int32_t(std::floor(float(x) / w)) : -1;
}

void GatePatternView::changed()
{
    setDirty(true);
    redraw(false);
    if (listener_)
        listener_->valueChanged(this);
}

// Paints step of the drag row; true when the mask changed.
void GatePatternView::setStep(int32_t step, bool on)
{
    uint32_t& m = masks_[dragRow_];
    const uint32_t before = m;
    m = on ? m | (1u << step) : m & ~(1u << step);
    // With one row the second mask follows each edit, so getMasks hands out the same pattern twice
    // afterwards.
    if (rows_ == 1)
        masks_[1] = masks_[0];
    // Moves within one cell leave the mask as it was and so do not call the listener again.
    if (m != before)
        changed();
}

int GatePatternView::mouseDown(DrawContext&, Point where, uint32_t buttons)
{
    const bool primary = buttons & MouseButton::left, secondary = buttons & MouseButton::right;
    if (!primary && !secondary)
        return 1;
    markerDrag_ = false;
    const int32_t c = columnAt(where.x);
    // The marker must be tested first, because otherwise this press would go on to paint the step
    // beneath it.
    if (c == loopStart_ && where.y < pattern::kMarkerStrip && primary) {
        markerDrag_ = true;
        return 1;
    }
    if (c < 0 || c >= steps_)
        return 1;
    const int32_t rowHeight = size_.height() / rows_;
    // The clamp catches leftover pixels and points outside: height 81 with two rows gives rows of
    // 40, and y 80 would yield row 2. The drag stays in this row even if the pointer leaves it.
    dragRow_ = std::clamp(rowHeight > 0 ? where.y / rowHeight : 0, 0, rows_ - 1);
    // The right button wins when both are held, so the whole stroke erases.
    paintOn_ = !secondary;
    uint32_t& m = masks_[dragRow_];
    m = paintOn_ ? m | (1u << c) : m & ~(1u << c);
    if (rows_ == 1)
        masks_[1] = masks_[0];
    changed();
    return 1;
}

bool GatePatternView::mouseMoved(DrawContext&, Point where, uint32_t buttons)
{
    if (!(buttons & (MouseButton::left | MouseButton::right)))
        return false;
    const int32_t c = columnAt(where.x);
    if (c < 0 || c >= steps_)
        return true;
    if (!markerDrag_) {
        setStep(c, paintOn_);
    } else if (c != loopStart_) {
        loopStart_ = c;
        changed();
    }
    return true;
}

void GatePatternView::draw(DrawContext& context)
{
    setDirty(false);
    const float left = float(size_.left), top = float(size_.top);
    const float width = float(size_.width()), height = float(size_.height());
    const float w = stepWidth();
    const float h = (height - float(pattern::kMarkerStrip)) / float(rows_);
    auto rect = [&](float x1, float y1, float x2, float y2, float radius, int corners) {
        context.fillRect(left + x1, top + y1, left + x2, top + y2, radius, corners);
    };

    context.setBlendMode(blendMode_);
    context.setDrawColor(colors_.grid);
    rect(0.0f, 0.0f, width, height, 2.0f, 0);

    context.setDrawColor(colors_.fill);
    const float play = w * playPosition_;
    if (playPosition_ >= 0.0f)
        rect(play - 1.0f, 4.0f, play + 1.0f, height - 1.0f, 0.0f, 0);
    for (int32_t k = 0; k <= steps_; k += pattern::kMarkerEvery)
        rect(float(k) * w, 3.0f, float(k) * w + 2.0f, 7.0f, 0.0f, 0);
    float marker[10];
    pattern::loopMarker(marker, loopStart_, w);
    context.fillPolygon(marker, 5, left, top);

    for (int32_t r = 0; r < rows_; ++r) {
        const uint32_t m = masks_[r];
        const float y0 = float(pattern::kMarkerStrip) + float(r) * h, y1 = y0 + h - 1.0f;
        for (int32_t i = 0; i < steps_; ++i) {
            float x0 = float(i) * w;
            const float x1 = x0 + w - 1.0f;
            if (!(m >> i & 1u)) {
                context.setDrawColor(colors_.empty);
                rect(x0, y0, x1, y1, edgeRadius_, edgeCorners_);
                continue;
            }
            // Only a step that follows a silent one is drawn with a late start; after a step that
            // is on it keeps its full width. Step 0 counts as following silence.
            const bool previousOff = i == 0 || !(m >> (i - 1) & 1u);
            if (pattern::isShuffled(i, shuffleOffset_, shufflePeriod_) && previousOff) {
                context.setDrawColor(colors_.empty);
                // Painted first so that the part left free by the later start looks empty.
                rect(x0, y0, x1, y1, edgeRadius_, edgeCorners_);
                x0 += w * float(shuffleOffset_) / 254.0f;
            }
            // Uses the shifted start, so a late step lights up only once the play position reaches
            // it.
            const bool playing = playPosition_ >= 0.0f && x0 <= play && play < x1;
            context.setDrawColor(playing ? colors_.play : colors_.fill);
            rect(x0, y0, x1, y1, edgeRadius_, edgeCorners_);
        }
    }
}

} // namespace orvan
