#include "editor/SynthEditor.h"

#include "plugin/Synth.h"

namespace orvan {

SynthEditor::SynthEditor(Synth* synth, const char* const* parameterNames, const char*)
    : AEffEditor(synth), synth_(synth), parameterNames_(parameterNames)
{
}

void SynthEditor::setParameter(int32_t, float) {}
void SynthEditor::updateControls(bool) {}
void SynthEditor::setPresetNameText(const char*) {}
void SynthEditor::setMidiActivity(int32_t channel, float level)
{
    lamps_[channel & 15].store(level, std::memory_order_relaxed);
}
void SynthEditor::bindSkinElements(bool) {}

void SynthEditor::setLoadProgress(int32_t slot, float fraction)
{
    progressSlot_ = slot;
    progress_ = fraction;
}

} // namespace orvan
