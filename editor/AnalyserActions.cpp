#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"
#include "plugin/Synth.h"

namespace orvan {

using namespace editor_names;

// The analysers and meters in the editor.

void SynthEditor::bindAnalyserElements()
{
}

void SynthEditor::idleAnalysers()
{
    analyserIdle_.step(synth_->analyserFeed(), frequencyPage_ == 0 ? spectrum_ : nullptr,
                       frequencyPage_ == 1 ? oscilloscope_ : nullptr);
}

void SynthEditor::onFrequencyControl(const char*, Control*)
{
}

void SynthEditor::applyAnalyserZoom()
{
}

void SynthEditor::updateMemoryDisplay()
{
}

} // namespace orvan
