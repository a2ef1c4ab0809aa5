#pragma once

#include "plugin/ProductEditor.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// The product's editor object. It exists with every instance; without the GUI kit linked in
// it has no window and keeps only what the instance tells it. It reaches the instance only
// as a VST effect.
class SynthEditor : public ProductEditor {
public:
    SynthEditor(vst::AudioEffect* effect, const char* const* parameterNames, const char* skinPath);

    void setParameter(int32_t index, float value) override;
    void updateControls(bool force) override;
    void setPresetNameText(const char* text) override;
    void setMidiActivity(int32_t channel, float level) override;
    void bindSkinElements(bool force) override;
    void setLoadProgress(int32_t slot, float fraction) override;
    int32_t loadProgressSlot() const { return progressSlot_; }
    float loadProgress() const { return progress_; }

    float midiActivity(int32_t channel) const { return lamps_[channel & 15].load(std::memory_order_relaxed); }

private:
    const char* const* parameterNames_;
    std::atomic<float> lamps_[16] = {};
    int32_t progressSlot_ = 0;
    float progress_ = 0.0f;
};

} // namespace orvan
