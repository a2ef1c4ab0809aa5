#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"

namespace orvan {

using namespace editor_names;

// The preset browser and the preset-kind libraries in the editor.

void SynthEditor::bindLibraryLists()
{
}

void SynthEditor::idleBrowser()
{
}

void SynthEditor::fillPresetList()
{
}

void SynthEditor::onCategoryMenu(const char*)
{
}

void SynthEditor::renameCategoryEntry(const char*, bool)
{
}

void SynthEditor::loadSelectedPreset()
{
}

void SynthEditor::onPresetMenu(const char*)
{
}

void SynthEditor::renamePreset(const char*)
{
}

void SynthEditor::buildPresetMenus()
{
}

void SynthEditor::saveCurrentPreset()
{
}

void SynthEditor::selectPreviousPreset()
{
}

void SynthEditor::selectNextPreset()
{
}

void SynthEditor::ratePreset(int32_t)
{
}

void SynthEditor::loadArpPreset()
{
}

void SynthEditor::onArpLibraryMenu(const char*)
{
}

void SynthEditor::renameArpPreset(const char*)
{
}

void SynthEditor::saveArpPreset()
{
}

void SynthEditor::loadGatePreset()
{
}

void SynthEditor::onGateLibraryMenu(const char*)
{
}

void SynthEditor::renameGatePreset(const char*)
{
}

void SynthEditor::saveGatePreset()
{
}

void SynthEditor::loadFxPreset()
{
}

void SynthEditor::onFxLibraryMenu(const char*)
{
}

void SynthEditor::renameFxPreset(const char*)
{
}

void SynthEditor::saveFxSlotPreset()
{
}

void SynthEditor::saveAllFxPreset()
{
}

void SynthEditor::writeBrowserSelection()
{
}

} // namespace orvan
