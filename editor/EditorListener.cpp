#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"

#include <strings.h>

namespace orvan {

using namespace editor_names;

void EditorListener::valueChanged(Control* control)
{
    if (!control)
        return;
    if (GroupInstance* group = editor_.layouts().groupOfControl(control); group && group->mutual)
        editor_.radioClicked(control);
}

void SynthEditor::radioClicked(Control* control)
{
    GroupInstance* group = layouts().groupOfControl(control);
    if (!group)
        return;
    layouts().selectRadioMember(control);
    int index = 0;
    for (const auto& widget : group->widgets) {
        if (widget->control.get() == control)
            break;
        ++index;
    }
    if (strcasecmp(group->name.c_str(), "ScreenSelector") == 0 && synth_) {
        bankState()[kScreenByte] = int8_t(index);
        switchScreen(index);
    }
}

} // namespace orvan
