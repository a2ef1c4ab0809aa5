/*
 * Edits and paints a row of arpeggiator steps held in pattern_, where a note is stored only in its
 * first step even if it sounds over several. A mouse press finds the note covering the column and
 * either changes it at once or records a drag in drag_, which mouseMoved continues. User edits end
 * in changed(), which redraws and tells the listener; the setters only store values. Call
 * setPatternLength before setPattern or getPattern, because it fixes how many bytes they copy.
 */
#include "editor/views/ArpPatternView.h"

#include "editor/views/PatternGeometry.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvan {

namespace {
constexpr int kCursorDefault = 0, kCursorWestEast = 2, kCursorNorthSouth = 3;
constexpr int32_t kQuarterStep = 8;
constexpr int32_t kLookBack = 3; // a note covers at most four steps

uint32_t asPrimaryWithCtrl(uint32_t buttons)
{
    return (buttons & MouseButton::middle) ? buttons | MouseButton::left | MouseButton::ctrl : buttons;
}
} // namespace

ArpPatternView::ArpPatternView(const Rect& size, ControlListener* listener, const Colors& colors)
    : Control(size, listener, nullptr), colors_(colors)
{
}

void ArpPatternView::setPattern(const uint8_t* bytes)
{
    std::memcpy(pattern_, bytes, size_t(patternLength_) * sizeof(Step));
    setDirty(true);
}

void ArpPatternView::getPattern(uint8_t* bytes) const
{
    std::memcpy(bytes, pattern_, size_t(patternLength_) * sizeof(Step));
}

void ArpPatternView::setPatternLength(int32_t steps) { patternLength_ = std::clamp(steps, 0, pattern::kMaxSteps); }

void ArpPatternView::setPlayPosition(float steps)
{
    if (steps == playPosition_)
        return;
    playPosition_ = steps;
    setDirty(true);
}

void ArpPatternView::setStepCount(int32_t steps)
{
    steps_ = pattern::clampSteps(steps);
    setDirty(true);
}

void ArpPatternView::setShuffle(int32_t amount, int32_t period)
{
    // The halved period is an integer, so a period of 1 gives no offset. An amount of 50 with a
    // period of 4 gives 100, which draw turns into 100/254 of a step's width.
    shuffleOffset_ = amount * (period / 2);
    shufflePeriod_ = period;
    setDirty(true);
}

// Walks left to the nearest note, at most three steps back, and lets that one alone decide. A note
// of length 40 at step 4 covers (40 + 31) / 32 = 2 steps, so step 5 yields 4 while step 6 yields
// 6.
int32_t ArpPatternView::noteStartStep(int32_t step) const
{
    if (step <= 0)
        return 0;
    for (int32_t d = 0; d <= kLookBack && step - d >= 0; ++d) {
        const Step& s = pattern_[step - d];
        if (s.length == 0)
            continue;
        const int32_t covered = (s.length + kStepUnits - 1) / kStepUnits;
        return d < covered ? step - d : step;
    }
    return step;
}

// Grows from one full step unit by unit and checks the step each further unit would fall in. For
// step 2, length 100 and a note at step 4, step 3 is free but the unit after 64 would enter step
// 4, so the result is 64. Up to 32 the neighbours do not matter.
int32_t ArpPatternView::clampNoteLength(int32_t step, int32_t length) const
{
    length = std::clamp(length, 1, kMaxLength);
    if (length <= kStepUnits)
        return length;
    int32_t units = kStepUnits;
    while (units < length) {
        const int32_t next = step + units / kStepUnits;
        if (next < 0 || next >= steps_ || pattern_[next].length != 0)
            break;
        ++units;
    }
    return units;
}

int32_t ArpPatternView::columnAt(int32_t x) const
{
    const float w = stepWidth();
    // Rounding down rather than toward zero keeps a point just left of the control in column -1
    // instead of column 0.
    return w > 0.0f ? int32_t(std::floor(float(x) / w)) : -1;
}

int32_t ArpPatternView::rowAt(int32_t y) const
{
    const int32_t rowHeight = (size_.height() - 18) / kRows;
    if (y < pattern::kMarkerStrip)
        return -1;
    return rowHeight > 0 ? (y - pattern::kMarkerStrip) / rowHeight : kRows;
}

void ArpPatternView::changed()
{
    setDirty(true);
    redraw(false);
    if (listener_)
        listener_->valueChanged(this);
}

void ArpPatternView::setCursor(int type)
{
    if (parent_)
        parent_->setCursor(type);
}

int ArpPatternView::mouseDown(DrawContext&, Point where, uint32_t buttons)
{
    drag_ = Drag::None;
    buttons = asPrimaryWithCtrl(buttons);
    const bool primary = buttons & MouseButton::left;
    const int32_t c = columnAt(where.x);
    if (c < 0 || c >= steps_)
        return 2;
    // A press on any step a long note covers edits that note, not the empty step under the
    // pointer.
    const int32_t s = noteStartStep(c);
    Step& note = pattern_[s];
    const int32_t row = rowAt(where.y);

    if (row < 0) {
        if (c == loopStart_ && primary) {
            drag_ = Drag::LoopStart;
            setCursor(kCursorWestEast);
        }
    } else if (row < kRows) {
        // Rows run downward while octaves run upward: row 0 gives 2, row 2 gives 0 and row 4 gives
        // -2.
        const auto octave = int8_t(kRows - row - 3);
        if (buttons & MouseButton::right) {
            note.length = 0;
        } else if (primary && (buttons & MouseButton::alt)) {
            // No step is stored here, since mouseMoved looks up the note under the pointer, and
            // one sweep can set the velocity of several notes.
            drag_ = Drag::Velocity;
            setCursor(kCursorNorthSouth);
        } else if (primary) {
            if (note.length == 0) {
                note = Step{uint8_t(kStepUnits), octave, 0, 127};
            } else if (note.octave == octave) {
                drag_ = Drag::Length;
                dragStep_ = s;
                dragStart_ = where.x;
                // Starts from the length that fits, not the stored one, which may reach past the
                // next note; otherwise the first part of a drag could show no change.
                dragStartValue_ = clampNoteLength(s, note.length);
                setCursor(kCursorWestEast);
            } else {
                note.octave = octave;
            }
        }
        changed();
    } else if (note.length != 0 && primary) {
        if (buttons & MouseButton::ctrl) {
            note.semitone = 0;
            changed();
        } else {
            drag_ = Drag::Semitone;
            dragStep_ = s;
            dragStart_ = where.y;
            dragStartValue_ = note.semitone;
            setCursor(kCursorNorthSouth);
        }
    }
    return drag_ != Drag::None ? 1 : 2;
}

bool ArpPatternView::mouseMoved(DrawContext&, Point where, uint32_t buttons)
{
    buttons = asPrimaryWithCtrl(buttons);
    if (!(buttons & MouseButton::left))
        return false;
    const float w = stepWidth();
    const float height = float(size_.height());
    bool dirty = false;
    switch (drag_) {
    case Drag::Length: {
        Step& note = pattern_[dragStep_];
        // An eighth of a step's width is one unit, so with steps 40 pixels wide a move of 15
        // pixels adds 3 units to 32 and gives 35; the rounding below makes that 40.
        int32_t n = dragStartValue_ + int32_t(float(where.x - dragStart_) / (w * 0.125f));
        n = clampNoteLength(dragStep_, n);
        // Rounding up after the clamp cannot reach into the next note, because a clamp at an
        // occupied step stops at a multiple of 32, itself a multiple of 8. Shift keeps single
        // units.
        if (!(buttons & MouseButton::shift))
            n = std::min((n + kQuarterStep - 1) / kQuarterStep * kQuarterStep, kMaxLength);
        note.length = uint8_t(n);
        dirty = true;
        break;
    }
    case Drag::Velocity: {
        const int32_t c = columnAt(where.x);
        if (c < 0 || c >= steps_ || height <= 0.0f)
            break;
        Step& note = pattern_[noteStartStep(c)];
        if (note.length == 0)
            break;
        const int32_t velocity = std::clamp(127 - int32_t(float(where.y - pattern::kMarkerStrip) / height * 127.0f), 0, 127);
        dirty = note.velocity != velocity;
        note.velocity = uint8_t(velocity);
        break;
    }
    case Drag::Semitone: {
        if (height <= 0.0f)
            break;
        Step& note = pattern_[dragStep_];
        // The two minus signs cancel, so dragging up raises the offset, by five semitones over the
        // control's full height: 40 pixels up in a height of 100 adds 2.
        const int32_t semitone
            = std::clamp(dragStartValue_ - int32_t(float(dragStart_ - where.y) / height * -5.0f), -11, 11);
        dirty = note.semitone != semitone;
        note.semitone = int8_t(semitone);
        break;
    }
    case Drag::LoopStart: {
        const int32_t c = columnAt(where.x);
        if (c >= 0 && c < steps_ && c != loopStart_) {
            loopStart_ = c;
            dirty = true;
        }
        break;
    }
    case Drag::None:
        break;
    }
    if (dirty)
        changed();
    return true;
}

// Leaves drag_ set until the next press clears it; mouseMoved ignores it while the left button is
// up.
void ArpPatternView::mouseUp(DrawContext&, Point, uint32_t) { setCursor(kCursorDefault); }

void ArpPatternView::draw(DrawContext& context)
{
    setDirty(false);
    const float left = float(size_.left), top = float(size_.top);
    const float width = float(size_.width()), height = float(size_.height());
    const float w = stepWidth();
    const float h = (height - 18.0f) / float(kRows);
    const float strip = float(pattern::kMarkerStrip);
    const float rowsBottom = float(kRows) * h;
    auto rect = [&](float x1, float y1, float x2, float y2, float radius, int corners) {
        context.fillRect(left + x1, top + y1, left + x2, top + y2, radius, corners);
    };

    context.setDrawColor(colors_.grid);
    rect(0.0f, 0.0f, width, height, 2.0f, 0);

    context.setDrawColor(colors_.empty);
    for (int32_t i = 0; i < steps_; ++i)
        for (int32_t j = 0; j < kRows; ++j)
            rect(float(i) * w, strip + float(j) * h, float(i) * w + w - 1.0f, strip + float(j) * h + h - 1.0f, 0.0f, 0);

    context.setDrawColor(colors_.fill);
    for (int32_t k = 0; k <= steps_; k += pattern::kMarkerEvery)
        rect(float(k) * w, 3.0f, float(k) * w + 2.0f, 7.0f, 0.0f, 0);
    float marker[10];
    pattern::loopMarker(marker, loopStart_, w);
    context.fillPolygon(marker, 5, left, top);

    const float play = playPosition_ * w;
    if (playPosition_ >= 0.0f) {
        context.setDrawColor(colors_.play);
        rect(play - 1.0f, strip, play + 1.0f, height - 11.0f, 0.0f, 0);
    }

    int32_t playing = -1;
    struct Span {
        float x0, x1;
    } spans[pattern::kMaxSteps] = {};
    for (int32_t i = 0; i < steps_; ++i) {
        const Step& note = pattern_[i];
        if (note.length == 0)
            continue;
        float x0 = float(i) * w;
        // Shuffle delays only the start while the end stays, so the note gets shorter on screen.
        // spans keeps this start for the velocity bars.
        if (pattern::isShuffled(i, shuffleOffset_, shufflePeriod_))
            x0 += w * float(shuffleOffset_) / 254.0f;
        const float x1 = float(i) * w - 1.0f + w * float(clampNoteLength(i, note.length)) / 32.0f;
        // Inverts the row-to-octave rule and moves the note up a twelfth of a row per semitone:
        // octave 1 with semitone 6 starts half a row above row 1.
        const float y0 = strip + float(kRows - note.octave - 3) * h - h * float(note.semitone) / 12.0f;
        const bool isPlaying = playPosition_ >= 0.0f && x0 <= play && play < x1;
        if (isPlaying)
            playing = i;
        spans[i] = {x0, x1};
        context.setDrawColor(isPlaying ? colors_.play : colors_.fill);
        rect(x0, y0, x1, y0 + h - 1.0f, edgeRadius_, edgeCorners_);
    }

    context.setDrawColor(colors_.velocity);
    for (int32_t i = 0; i < steps_; ++i) {
        const Step& note = pattern_[i];
        if (note.length == 0)
            continue;
        const float bottom = 6.0f + rowsBottom;
        // Loaded bytes can exceed 127, so the cap limits the bar's height.
        const float bar = float(std::min<int32_t>(note.velocity, 127)) * (rowsBottom - 2.0f) / 127.0f;
        rect(spans[i].x0, bottom - bar, spans[i].x1, bottom, 0.0f, 0);
    }

    context.setFont(1, 10.0f, 0.0f, -0.5f, 0.9f);
    context.setFontColor(pattern::packColor(colors_.note));
    for (int32_t i = 0; i < steps_; ++i) {
        const Step& note = pattern_[i];
        if (note.length == 0)
            continue;
        // A zero offset gets a faint box and no number, which leaves the shifted notes to stand
        // out.
        Color box = i == playing ? colors_.play : colors_.fill;
        if (note.semitone == 0)
            box = pattern::withAlpha(box, box.a / 8);
        context.setDrawColor(box);
        const float x = float(i) * w, y = strip + rowsBottom;
        rect(x, y, x + w - 1.0f, y + float(kSemitoneStrip), edgeRadius_, edgeCorners_);
        if (note.semitone != 0) {
            char text[8];
            std::snprintf(text, sizeof text, "%d", note.semitone);
            context.drawText(text,
                Rect{int32_t(left + x), int32_t(top + y), int32_t(left + x + w - 1.0f), int32_t(top + y) + kSemitoneStrip},
                DrawContext::kAlignCenter, false);
        }
    }
}

} // namespace orvan
