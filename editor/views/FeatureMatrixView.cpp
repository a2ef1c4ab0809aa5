/*
 * Shows a grid of toggle cells and reports clicks on them. value_ decides whether a cell exists
 * and, in the two effect columns, which label it carries; selected_ holds what was toggled, and
 * draw combines both with shown_. A click can call the listener; the setters store values without
 * marking the control dirty.
 */
#include "editor/views/FeatureMatrixView.h"

#include "editor/views/PatternGeometry.h"
#include "gui/DrawContext.h"

#include <cmath>
#include <cstring>

namespace orvan {

namespace {
constexpr int32_t kFirstEffectColumn = 3, kSecondEffectColumn = 4;
constexpr const char* kRowNames[] = {"1", "2", "3", "4"};
constexpr const char* kFeatureNames[] = {nullptr, "prt", "arp", nullptr, nullptr, "tg", "dly"};
constexpr const char* kEffectNames[] = {"cho", "fla", "pha", "ens", "deg", "dis", "aph", "sth", "rng", "gte", "cmp"};
constexpr int32_t kEffectNameCount = int32_t(sizeof kEffectNames / sizeof kEffectNames[0]);
} // namespace

FeatureMatrixView::FeatureMatrixView(const Rect& size, ControlListener* listener, Color fill, Color text)
    : Control(size, listener, nullptr), fill_(fill), text_(text)
{
    // Every cell starts as available, and in the effect columns the value 1 also picks the first
    // effect name.
    std::memset(value_, 1, sizeof value_);
}

void FeatureMatrixView::setRowEnabled(int32_t row, uint8_t shown)
{
    if (row >= 0 && row < kRows)
        shown_[row] = shown;
}

void FeatureMatrixView::setCellAvailable(int32_t row, int32_t column, uint8_t value)
{
    if (row >= 0 && row < kRows && column >= 0 && column < kColumns)
        value_[row][column] = value;
}

// Copies 28 bytes row by row, seven per row; any nonzero byte counts as selected.
void FeatureMatrixView::setSelection(const uint8_t* bytes) { std::memcpy(selected_, bytes, sizeof selected_); }

void FeatureMatrixView::getSelection(uint8_t* bytes) const { std::memcpy(bytes, selected_, sizeof selected_); }

const char* FeatureMatrixView::label(int32_t row, int32_t column, uint8_t value)
{
    if (column == 0)
        return row >= 0 && row < kRows ? kRowNames[row] : "";
    // Value 0 is reserved for an unavailable cell, so names start at 1: 1 gives "cho", 11 gives
    // "cmp" and 12 an empty label. This branch and the one above keep the null entries of
    // kFeatureNames from being returned.
    if (column == kFirstEffectColumn || column == kSecondEffectColumn)
        return value >= 1 && value <= kEffectNameCount ? kEffectNames[value - 1] : "";
    return column > 0 && column < kColumns ? kFeatureNames[column] : "";
}

int FeatureMatrixView::mouseDown(DrawContext&, Point where, uint32_t)
{
    // Integer division rounds toward zero, so without this test a point at x -5 would hit column
    // 0.
    if (where.x < 0 || where.y < 0)
        return 2;
    const int32_t column = where.x / kCellPitchX, row = where.y / kCellPitchY;
    if (column >= kColumns || row >= kRows)
        return 2;
    if (value_[row][column] != 0) {
        selected_[row][column] = selected_[row][column] ? 0 : 1;
        setDirty(true);
    }
    if (isDirty()) {
        redraw(false);
        if (listener_)
            listener_->valueChanged(this);
    }
    return 2;
}

void FeatureMatrixView::draw(DrawContext& context)
{
    setDirty(false);
    context.setFont(0, 9.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t r = 0; r < kRows; ++r) {
        if (!shown_[r])
            continue;
        float previousRight = 0.0f; // right edge of the cell drawn before in this row
        bool drawnBefore = false;
        for (int32_t c = 0; c < kColumns; ++c) {
            if (value_[r][c] == 0)
                continue;
            const float x = float(size_.left + kCellPitchX * c), y = float(size_.top + kCellPitchY * r);
            Color box = fill_, text = text_;
            if (selected_[r][c]) {
                box.a = uint8_t(box.a / 4);
                text = fill_;
            }
            // A selected first cell dims the rest of its row. An opaque box in a cell that is
            // selected too goes from 255 to 63 and then to 31.
            if (c > 0 && selected_[r][0]) {
                box.a = uint8_t(box.a / 2);
                text.a = uint8_t(text.a / 2);
            }
            context.setFontColor(pattern::packColor(text));
            context.setDrawColor(box);
            // Joins the cell to the last one drawn, so the line bridges cells that were skipped.
            if (c > 0 && drawnBefore)
                context.drawLine(previousRight, y + 6.0f, x, y + 6.0f);
            previousRight = x + 18.5f;
            drawnBefore = true;
            context.fillRect(x + 0.5f, y + 0.5f, x + 18.5f, y + 11.5f, edgeRadius_, edgeCorners_ & 15);
            context.drawText(label(r, c, value_[r][c]), Rect{int32_t(x + 0.5f), int32_t(y + 0.5f), int32_t(x + 18.5f), int32_t(y + 11.5f)},
                DrawContext::kAlignCenter, false);
        }
    }
}

} // namespace orvan
