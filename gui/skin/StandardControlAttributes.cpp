/*
 * Copies the attributes read for a widget into its control, choosing the setters by the control's
 * runtime type. A control that configures itself gets the whole set; otherwise the first matching
 * standard type takes it through its own apply overload. Most attributes carry a presence mark or
 * an empty value, and the helpers test it so that the control's defaults survive.
 */
#include "gui/skin/StandardControlAttributes.h"

#include "gui/ControlStyle.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/SelectButton.h"
#include "gui/Slider.h"
#include "gui/TextButton.h"
#include "gui/TextEdit.h"

#include <string>

namespace orvan {
namespace {

// Normal and highlight colours travel together under one presence flag, so a present colour
// replaces both.
void take(const SkinColor& from, ColorPair& to)
{
    if (from.present)
        to = ColorPair{from.normal, from.highlight};
}

template <typename T> void takeFont(const WidgetAttributes& a, T& control)
{
    if (a.hasFont)
        control.setFont(a.font.index, a.font.size, a.font.weight, a.font.interval, a.font.width);
}

// The separator goes before each entry but the first: A, B and C become "A|B|C", and no entries
// give an empty string.
std::string joinedEntries(const WidgetAttributes& a)
{
    std::string text;
    for (size_t i = 0; i < a.entries.size(); ++i)
        text += (i ? "|" : "") + a.entries[i];
    return text;
}

void apply(SelectButton& c, const WidgetAttributes& a)
{
    if (!a.entries.empty())
        c.setEntries(joinedEntries(a).c_str());
    takeFont(a, c);
    take(a.emptyColor, c.emptyColor);
    take(a.fillColor, c.fillColor);
    take(a.textColor, c.textColor);
}

void apply(Slider& c, const WidgetAttributes& a)
{
    take(a.emptyColor, c.emptyColor);
    take(a.fillColor, c.fillColor);
}

// A widget's caption carries its style colour as textColor: the text on an unlit box.
void apply(TextButton& c, const WidgetAttributes& a)
{
    if (a.hasText)
        c.setTextLiteral(a.text.c_str());
    takeFont(a, c);
    // Alignment has no presence test, so it replaces the control's own in each case.
    c.setAlignment(int32_t(a.align));
    take(a.emptyColor, c.offColor);
    take(a.fillColor, c.onColor);
    // Comes after fillColor on purpose of order: both write onColor, and the text colour wins when
    // both are present.
    take(a.textColor, c.onColor);
    take(a.markedColor, c.markedColor);
}

void apply(TextEdit& c, const WidgetAttributes& a)
{
    // Zero flags count as not given and leave the control's flags alone.
    if (a.textFlags)
        c.setFlags(a.textFlags);
    if (a.hasText)
        c.setTextLiteral(a.text.c_str());
    takeFont(a, c);
    c.setAlignment(int32_t(a.align));
    take(a.color, c.textColor);
    take(a.backColor, c.boxColor);
    // The extension is passed as an argument, not as the format, so a percent sign in it stays
    // plain text.
    if (!a.extension.empty())
        c.setSuffix("%s", a.extension.c_str());
}

void apply(DropList& c, const WidgetAttributes& a)
{
    if (a.itemFlags)
        c.setFlags(a.itemFlags);
    // The comparison is case-sensitive and relies on type names being stored in upper case.
    if (a.typeName == "CONTEXTLIST")
        c.setFixedPosition(a.fixedPosition);
    if (!a.entries.empty())
        c.setEntries(joinedEntries(a).c_str(), -1);
    takeFont(a, c);
    take(a.emptyColor, c.boxColor);
    take(a.textColor, c.textColor);
}

void apply(ListDisplay& c, const WidgetAttributes& a)
{
    takeFont(a, c);
    // One attribute feeds three fields here: its normal colour sets both the general text and the
    // row text, its highlight only textHighlight.
    if (a.fillColor.present) {
        c.textColor = a.fillColor.normal;
        c.textHighlight = a.fillColor.highlight;
        c.rowText = a.fillColor.normal;
    }
    if (a.detailColor.present)
        c.detailColor = a.detailColor.normal;
    take(a.markedBackColor, c.selectionBack);
    if (a.markedColor.present)
        c.selectedText = a.markedColor.normal;
    if (a.scrollBarColor.present)
        c.scrollbarColor = a.scrollBarColor.normal;
}

// The result tells whether the type matched, not whether anything changed; true ends the chain of
// attempts in applyWidgetAttributes.
template <typename T> bool applyAs(Control& control, const WidgetAttributes& a)
{
    auto* typed = dynamic_cast<T*>(&control);
    if (typed)
        apply(*typed, a);
    return typed != nullptr;
}

} // namespace

void applyWidgetAttributes(Control& control, const WidgetAttributes& attributes)
{
    if (auto* configurable = dynamic_cast<SkinConfigurable*>(&control)) {
        configurable->applySkinAttributes(attributes);
        return;
    }
    // Most derived first: a drop list and a text edit are both text labels.
    applyAs<DropList>(control, attributes) || applyAs<TextEdit>(control, attributes) ||
        applyAs<TextButton>(control, attributes) || applyAs<SelectButton>(control, attributes) ||
        applyAs<Slider>(control, attributes) || applyAs<ListDisplay>(control, attributes);
}

} // namespace orvan
