#pragma once

#include "gui/Color.h"
#include "gui/Control.h"

#include <cstdint>

namespace orvan {

// The layers' feature switches: per oscillator layer a row of seven cells (the layer, its
// portamento, arpeggiator, two insert effects, trance gate and delay); a selected cell
// takes that feature out of play.
class FeatureMatrixView : public Control {
public:
    static constexpr int32_t kRows = 4;
    static constexpr int32_t kColumns = 7;
    static constexpr int32_t kCellPitchX = 22;
    static constexpr int32_t kCellPitchY = 14;

    FeatureMatrixView(const Rect& size, ControlListener* listener, Color fill, Color text);

    virtual void setRowEnabled(int32_t row, uint8_t shown);
    // value 0: the cell is neither drawn nor clickable; in the effect columns it names the
    // insert effect (its type + 1).
    virtual void setCellAvailable(int32_t row, int32_t column, uint8_t value);
    virtual void setSelection(const uint8_t* bytes);
    virtual void getSelection(uint8_t* bytes) const;
    uint8_t rowEnabled(int32_t row) const { return shown_[row]; }
    uint8_t cellAvailable(int32_t row, int32_t column) const { return value_[row][column]; }

    // The cell's label: the row number, the feature or the effect's short name ("" if unknown).
    static const char* label(int32_t row, int32_t column, uint8_t value);

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point where, uint32_t buttons) override;

private:
    Color fill_;
    Color text_;
    uint8_t shown_[kRows] = {1, 1, 1, 1};
    uint8_t value_[kRows][kColumns];
    uint8_t selected_[kRows][kColumns] = {};
};

} // namespace orvan
