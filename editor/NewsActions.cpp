#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"

namespace orvan {

using namespace editor_names;

// The news panel in the editor.

void SynthEditor::bindNewsElements()
{
}

void SynthEditor::idleNews()
{
}

void SynthEditor::clearNewsContent()
{
}

void SynthEditor::showNewsPackage()
{
}

void SynthEditor::openNewsLink()
{
}

void SynthEditor::restartNews()
{
}


} // namespace orvan
