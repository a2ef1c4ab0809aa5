/*
 * Shows an integer as text, with a fixed number of decimals or as a name from a list, and lets the
 * user change it by dragging, the wheel or typing. setValue() and setIntValue() both rebuild the
 * text through formatValue(), so it follows the value. Drags and the wheel work on the float
 * value, typed text on the integer; endEditing() turns the text back into a value.
 */
#include "gui/NumberEdit.h"

#include "gui/Frame.h"
#include "gui/Slider.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace orvan {

NumberEdit::NumberEdit(const Rect& size, ControlListener* listener, const Bitmap* bitmap)
    : TextEdit(size, listener, nullptr, bitmap, LabelFlag::doubleClickEdit | LabelFlag::anyCharacter)
{
    alignment_ = 2;
    font_ = FontStyle{0, 10.0f, 0.0f, 0.0f, 1.0f};
    // endEditing() calls the listener itself, once the typed text has become a value.
    setNotifyOnCommit(false);
    formatValue();
}

void NumberEdit::setUnit(const char* unit)
{
    if (!unit)
        return;
    copyTextCut(unit_, sizeof unit_, unit);
    formatValue();
}

void NumberEdit::setEntryNames(const char* const* names)
{
    names_ = names;
    entryCount_ = 0;
    while (names_ && names_[entryCount_])
        ++entryCount_;
    // Runs the check again, so an empty or null list turns the names off.
    setShowEntryNames(showNames_);
}

// The names must be set first; without any, the request leaves numbers showing.
void NumberEdit::setShowEntryNames(bool show)
{
    showNames_ = show && entryCount_ > 0;
    formatValue();
}

void NumberEdit::formatValue()
{
    const int32_t n = getIntValue();
    if (showNames_) {
        // A value without a name shows nothing rather than reading past the list.
        setTextLiteral(n >= 0 && n < entryCount_ ? names_[n] : "");
        return;
    }
    const int32_t p = getPrecision();
    // A range that reaches below zero puts a plus on positive values but not on zero. At precision
    // 2 the integer 1250 shows as 12.50, or as +12.50 in such a range.
    const bool isSigned = (minimum_ < 0 || maximum_ < 0) && n != 0;
    char text[kMaxFormatted + 1];
    if (p > 0) {
        const double number = double(n) / std::pow(10.0, double(p));
        std::snprintf(text, sizeof text, isSigned ? "%+.*f" : "%.*f", int(p), number);
    } else {
        std::snprintf(text, sizeof text, isSigned ? "%+d" : "%d", int(n));
    }
    setTextLiteral(text);
    // endEditing() compares with this copy to see whether the number's text was altered.
    std::memcpy(formatted_, text, sizeof text);
}

void NumberEdit::setValue(float value)
{
    Control::setValue(value);
    formatValue();
    setDirty(true);
}

void NumberEdit::setIntValue(int32_t value)
{
    Control::setIntValue(value);
    formatValue();
    setDirty(true);
}

int NumberEdit::mouseDown(DrawContext& context, Point local, uint32_t buttons)
{
    if (isEditing())
        return TextEdit::mouseDown(context, local, buttons);
    buttons = dragButtons(buttons, true);
    if (!(buttons & MouseButton::left))
        return 2;
    if (buttons & MouseButton::ctrl) {
        setValue(defaultValue_);
        reportChange(*this);
        return 2;
    }
    // A single press starts a drag and returns 1; a double click goes on to open the editor.
    if ((flags_ & LabelFlag::doubleClickEdit) && !isDoubleClick()) {
        drag_.start = local;
        drag_.startValue = getValue();
        drag_.valuePerPixel = 1.0f / DragState::pixelsPerRange(buttons, frameStep_, fineFactor_, false);
        drag_.buttons = buttons;
        if (parent_)
            parent_->setCursor(int(PortCursor::sizeNorthSouth));
        return 1;
    }
    if (parent_ && parent_->editingView() != this) {
        parent_->setEditingView(this);
        beginEditing();
    }
    return 2;
}

bool NumberEdit::mouseMoved(DrawContext&, Point local, uint32_t buttons)
{
    buttons = dragButtons(buttons, false);
    // Positive when the pointer moves up: 50 pixels at 1/200 per pixel add 0.25 to the starting
    // value.
    const float d = float(drag_.start.y - local.y);
    drag_.changeSpeed(buttons, d, frameStep_, fineFactor_, false);
    setValue(d * drag_.valuePerPixel + drag_.startValue);
    reportChange(*this);
    return (buttons & MouseButton::left) != 0;
}

void NumberEdit::mouseUp(DrawContext&, Point, uint32_t)
{
    if (parent_)
        parent_->setCursor(int(PortCursor::standard));
}

bool NumberEdit::onWheel(DrawContext*, Point, float distance)
{
    setValue(getValue() + wheelStep_ * distance);
    reportChange(*this);
    return true;
}

void NumberEdit::endEditing()
{
    if (!isEditing())
        return;
    TextEdit::endEditing();
    char typed[kMaxFormatted + 1];
    // Copied because formatValue() replaces the editor's text.
    copyTextCut(typed, sizeof typed, getText(nullptr, 0));
    if (std::strcmp(typed, formatted_) == 0)
        return;
    if (showNames_) {
        char* start = typed;
        while (*start == ' ')
            ++start;
        size_t length = std::strlen(start);
        while (length > 0 && start[length - 1] == ' ')
            start[--length] = '\0';
        for (int i = 0; i < entryCount_; ++i)
            if (strcasecmp(names_[i], start) == 0) {
                setIntValue(i);
                break;
            }
    } else {
        for (char* c = typed; *c; ++c)
            if (*c == ',')
                *c = '.';
        double number = 0.0;
        // Reads the number at the start and ignores what follows, so 12.5 dB gives 12.5. The
        // finite test turns away words such as nan.
        if (std::sscanf(typed, "%lf", &number) == 1 && std::isfinite(number)) {
            // Extra decimals are dropped, not rounded: 2.57 at precision 1 becomes 25.7 and is
            // stored as 25.
            const double scaled = std::trunc(number * std::pow(10.0, double(getPrecision())));
            // Out-of-range numbers go to the nearer end rather than overflow.
            const double limited = std::fmax(-2147483648.0, std::fmin(2147483647.0, scaled));
            setIntValue(int32_t(limited));
        }
    }
    // Text that could not be read gives way to the value still held.
    formatValue();
    redraw(true);
    if (listener_)
        listener_->valueChanged(this);
}

} // namespace orvan
