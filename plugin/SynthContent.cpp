#include "plugin/Synth.h"

// The content library's side of the product class. Until it is linked in, no content
// folder is laid out and no skin or expansion is installed.

namespace orvan {

void Synth::loadContentLibrary()
{
    skinsFolder_[0] = samplesFolder_[0] = presetsFolder_[0] = 0;
    arpPresetsFolder_[0] = gatePresetsFolder_[0] = effectPresetsFolder_[0] = 0;
}

void Synth::rebuildSkinList()
{
    SharedState& shared = sharedState();
    ++shared.contentListBuilds;
    shared.contentListsBuilt = true;
}

void Synth::rebuildExpansionList() {}

bool Synth::findSkin(const char*) const { return false; }

} // namespace orvan
