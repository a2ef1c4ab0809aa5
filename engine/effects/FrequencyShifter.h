#pragma once

#include "engine/effects/HalfbandFilter.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// "freqshifter", the ring modulator: multiplies each channel by a sine oscillator that its
// shape pushes toward a square, with a depth, a frequency over 160 semitones and a phase
// offset for the right channel. Each channel runs at twice the sample rate inside (an
// interpolated sample between every two) and returns through a halfband filter, so the
// sidebands do not fold back. Processes the first buffer list in place.
class FrequencyShifter : public Module {
public:
    enum Parameter : int32_t { kDepth = 0, kFrequency, kOffset, kShape, kParameterCount };
    static constexpr float kDefaults[kParameterCount] = {1.0f, 0.5f, 0.0f, 0.0f};
    static constexpr float kSemitones = 160.0f;

    FrequencyShifter();

    void reset() override;
    void setParameter(int32_t index, float value) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;

    float parameter(int32_t index) const { return parameters_[index].load(std::memory_order_relaxed); }
    // The oscillator's frequency in Hz for a frequency parameter: 2 s^(160 p).
    static double oscillatorFrequency(float p);

private:
    struct Targets;
    struct Channel {
        float history[4] = {}; // newest first
        float phase = 0.0f;    // -1..1, a cycle per 2
        float increment = 0.0f;
        float depth = 0.0f;
        float onGain = 0.0f;
        float offset = 0.0f;
        float shape = 0.0f;
        bool initialised = false;
        HalfbandDecimator filter;
    };
    static void begin(Channel& c, const Targets& t, float offsetTarget);
    static float step(Channel& c, float x, const Targets& t, float offsetTarget);

    std::atomic<float> parameters_[kParameterCount];
    Channel channels_[2];
};

} // namespace orvan
