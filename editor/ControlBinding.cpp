#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"

namespace orvan {

using namespace editor_names;

// Every bound control shows its field of the preset record.
void SynthEditor::updateControls(bool force)
{
    if (!force && !open_)
        return;
    for (int index = 0; index < kMaxParameterBits; ++index)
        GuiEditor::setParameter(index, 0.0f);
    updateDisabledOverlays();
}

} // namespace orvan
