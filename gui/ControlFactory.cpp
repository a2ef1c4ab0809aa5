/*
 * Builds a widget from its type name by searching a fixed table of names and maker functions.
 * Several names can share one class and differ only in a constructor argument. The new control
 * belongs to the caller and starts with an empty rectangle and the given listener.
 */
#include "gui/ControlFactory.h"

#include "gui/AnimKnob.h"
#include "gui/Button.h"
#include "gui/DropList.h"
#include "gui/Led.h"
#include "gui/ListDisplay.h"
#include "gui/NumberEdit.h"
#include "gui/SelectButton.h"
#include "gui/Slider.h"
#include "gui/TextButton.h"
#include "gui/TextEdit.h"

#include <strings.h>

namespace orvan {

namespace {

using Maker = std::unique_ptr<Control> (*)(ControlListener*);

// The makers capture nothing, so they convert to plain function pointers. Each spells out its
// return type because the conversion needs an exact match with Maker, while make_unique returns a
// pointer to the derived class.
struct ControlType {
    const char* name;
    Maker make;
};

constexpr Rect kEmpty{0, 0, 0, 0};

// In the order the names are compared.
const ControlType kControlTypes[] = {
    {"ANIMKNOB", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<AnimKnob>(kEmpty, l, nullptr); }},
    {"SLIDER", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<Slider>(kEmpty, l, nullptr); }},
    {"TEXTBUTTON", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<TextButton>(kEmpty, l, nullptr); }},
    {"LISTDISPLAY", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<ListDisplay>(kEmpty, l); }},
    {"DROPLIST", [](ControlListener* l) -> std::unique_ptr<Control> {
         // The same class serves the next entry too; only the flag differs.
         return std::make_unique<DropList>(kEmpty, l, nullptr, nullptr, LabelFlag::checkMarks);
     }},
    {"CONTEXTLIST", [](ControlListener* l) -> std::unique_ptr<Control> {
         return std::make_unique<DropList>(kEmpty, l, nullptr, nullptr, LabelFlag::contextLook);
     }},
    {"TEXTEDIT", [](ControlListener* l) -> std::unique_ptr<Control> {
         return std::make_unique<TextEdit>(kEmpty, l, nullptr, nullptr, LabelFlag::doubleClickEdit);
     }},
    {"NUMBEREDIT", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<NumberEdit>(kEmpty, l, nullptr); }},
    {"MULTIBUTTON", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<Button>(kEmpty, l, nullptr, false); }},
    {"LED", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<Led>(kEmpty, l, nullptr); }},
    {"CONFIRMBUTTON", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<Button>(kEmpty, l, nullptr, true); }},
    {"SELECTBUTTON", [](ControlListener* l) -> std::unique_ptr<Control> { return std::make_unique<SelectButton>(kEmpty, l, nullptr, true); }},
};

} // namespace

std::unique_ptr<Control> createStandardControl(const char* typeName, ControlListener* listener)
{
    // strcasecmp must not be given a null pointer, so a null name ends here with the same result
    // as an unknown one.
    if (!typeName)
        return nullptr;
    for (const ControlType& type : kControlTypes)
        if (strcasecmp(type.name, typeName) == 0) {
            std::unique_ptr<Control> control = type.make(listener);
            // Stores the table's spelling, not the caller's: "slider" yields a control named
            // "SLIDER". The literal also lives as long as the program, whereas the caller's string
            // may not.
            control->setTypeName(type.name);
            return control;
        }
    return nullptr;
}

} // namespace orvan
