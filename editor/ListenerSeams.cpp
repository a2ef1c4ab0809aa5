#include "editor/SynthEditor.h"

// The control binding's insert-slot swap and feature-matrix fill, as the listener calls them.

namespace orvan {

void SynthEditor::swapInsertSlots()
{
}

void SynthEditor::updateFeatureMatrix()
{
}

} // namespace orvan
