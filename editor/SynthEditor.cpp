#include "editor/SynthEditor.h"

namespace orvan {

SynthEditor::SynthEditor(vst::AudioEffect* effect, const char* const* parameterNames, const char*)
    : ProductEditor(effect), parameterNames_(parameterNames)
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
