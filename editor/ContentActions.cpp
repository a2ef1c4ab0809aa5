#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"

namespace orvan {

using namespace editor_names;

// Content search and import in the editor.

void SynthEditor::bindContentElements()
{
}

void SynthEditor::idleContent()
{
}

void SynthEditor::rescanDesktop()
{
}

void SynthEditor::chooseAndImportPackages()
{
}


} // namespace orvan
