#pragma once

#include "platform/vst/AEffEditor.h"

#include <atomic>
#include <cstdint>

namespace orvan {

class Synth;

// The product's editor object. It exists with every instance; until the GUI kit is linked
// in it has no window and keeps only what the instance tells it.
class SynthEditor : public vst::AEffEditor {
public:
    SynthEditor(Synth* synth, const char* const* parameterNames, const char* skinPath);

    // A host parameter changed: the bound control re-reads its value.
    void setParameter(int32_t index, float value);
    // Re-reads every control, all of them when forced.
    void updateControls(bool force);
    void setPresetNameText(const char* text);
    // From the audio thread: the MIDI activity lamp of a channel, 1 lit or 0 dark.
    void setMidiActivity(int32_t channel, float level);
    void bindSkinElements(bool force);
    // Progress of the sample-set loader: slot 0-3 and the fraction of its set read so far.
    void setLoadProgress(int32_t slot, float fraction);
    int32_t loadProgressSlot() const { return progressSlot_; }
    float loadProgress() const { return progress_; }

    float midiActivity(int32_t channel) const { return lamps_[channel & 15].load(std::memory_order_relaxed); }
    Synth* synth() const { return synth_; }

private:
    Synth* synth_;
    const char* const* parameterNames_;
    std::atomic<float> lamps_[16] = {};
    int32_t progressSlot_ = 0;
    float progress_ = 0.0f;
};

} // namespace orvan
