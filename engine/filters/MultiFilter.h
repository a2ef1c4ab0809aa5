#pragma once

#include "engine/core/VoiceCapacity.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// Voice filter "Flt%i": one, two or four nonlinear state-variable stages at two or four times
// oversampling; mode / 3 selects the tap (low, high, band, notch), mode % 3 the stage count.
// The first stage's band is held to -1..1, so full resonance self-oscillates without growing.
class MultiFilter : public Module {
public:
    static constexpr int32_t kVoices = kVoiceCapacity;
    static constexpr int32_t kModes = 12;
    static constexpr int kMaxStages = 4;

    struct Coefficients {
        float g, k, F, sat;
    };
    // Per stage and value (low, notch, high, band), the two channels side by side.
    struct Element {
        float state[kMaxStages][4][2];
        float coefficient[4][2]; // g, k, F, sat
        bool initialised;
    };

    MultiFilter();

    void reset() override;
    void resetVoice(int32_t voice) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    void setMode(int32_t mode) override;
    bool isVoiceActive(int32_t voice) const override;

    int32_t mode() const { return mode_; }
    static int stagesOf(int32_t mode) { return mode % 3 == 0 ? 1 : (mode % 3 == 1 ? 2 : 4); }
    static int oversamplingOf(int32_t mode);
    Coefficients targets(int32_t voice) const;
    const Element& element(int32_t voice) const { return elements_[voice]; }

private:
    // Set by the preset application on the host's or the editor's thread while voices render.
    std::atomic<int32_t> mode_{0};
    Element elements_[kVoices] = {};
};

} // namespace orvan
