#pragma once

#include "gui/DragState.h"
#include "gui/TextEdit.h"

namespace orvan {

// An integer value shown with a fixed count of decimals (or as one of a list of
// names), changed by a vertical drag, the wheel, or typing after a double click.
class NumberEdit : public TextEdit {
public:
    static constexpr int kMaxFormatted = 31;

    NumberEdit(const Rect& size, ControlListener* listener, const Bitmap* bitmap);

    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    bool mouseMoved(DrawContext& context, Point local, uint32_t buttons) override;
    void mouseUp(DrawContext& context, Point local, uint32_t buttons) override;
    bool onWheel(DrawContext* context, Point where, float distance) override;
    void endEditing() override;
    void setValue(float value) override;
    void setIntValue(int32_t value) override;

    virtual void setUnit(const char* unit);
    // A null-terminated array of names, not owned; null for none.
    virtual void setEntryNames(const char* const* names);
    virtual void setShowEntryNames(bool show);
    virtual void formatValue();

    void setFineFactor(float factor) { fineFactor_ = factor; }
    const char* formatted() const { return formatted_; }
    const char* unit() const { return unit_; }
    int entryCount() const { return entryCount_; }

private:
    const char* const* names_ = nullptr;
    int entryCount_ = 0;
    bool showNames_ = false;
    char formatted_[kMaxFormatted + 1] = {};
    char unit_[kMaxFormatted + 1] = {};
    DragState drag_;
    float fineFactor_ = 7.5f;
};

} // namespace orvan
