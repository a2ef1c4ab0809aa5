#pragma once

#include "engine/core/VoiceCapacity.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// "fir", the master filter: four cascaded one-pole low-pass stages with resonance fed back
// from the last, and an output that mixes the input and the four stages by a row of weights
// per mode. The master chain uses voice 0; processing is in place.
class LadderFilter : public Module {
public:
    static constexpr int32_t kVoices = kVoiceCapacity;
    static constexpr int32_t kModes = 20;
    static constexpr int32_t kDefaultMode = 3; // the four-pole low-pass
    enum Parameter : int32_t { kCutoff = 0, kResonance = 1 };

    LadderFilter();

    void reset() override;
    void resetVoice(int32_t voice) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    bool setSampleRate(float rate) override;
    void setParameter(int32_t index, float value) override;
    // Modes outside 0..19 are limited to that range.
    void setMode(int32_t mode) override;
    int32_t mode() const { return mode_.load(std::memory_order_relaxed); }

private:
    struct Stages {
        float u0 = 0, y1 = 0, y2 = 0, y3 = 0, y4 = 0;
        float u0Previous = 0, y1Previous = 0, y2Previous = 0, y3Previous = 0;
    };
    struct VoiceState {
        Stages channel[2];
    };
    struct Coefficients {
        float p, g, b;
        float w[5];
    };
    static float tick(Stages& s, float x, const Coefficients& c);

    std::atomic<float> cutoff_{1.0f};
    std::atomic<float> resonance_{0.0f};
    std::atomic<int32_t> mode_{kDefaultMode};
    VoiceState voices_[kVoices];
};

} // namespace orvan
