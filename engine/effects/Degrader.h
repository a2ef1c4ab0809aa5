#pragma once

#include "plugin/model/Module.h"

#include <cstdint>

namespace orvan {

// "degrader": in mode 0 a sample-and-hold, a bit-depth quantiser, a soft clipper and a
// two-pole smoothing filter; in mode 1 a saturating low pass with envelope-scaled noise.
class Degrader : public Module {
public:
    enum Parameter : int32_t { kMode = 0, kBitDepth, kRate, kClip, kSmoothing, kParameterCount };
    // Quantiser steps: index i scales by g = 2^(0.1 i) / 2 before truncating.
    static constexpr int32_t kQuantiserSteps = 241;
    // The lowest hold rate, the first step of the rate control: a hold rate of 0 would freeze
    // one sample into a lasting offset.
    static constexpr float kLowestHoldRate = 44100.0f / 127.0f;

    Degrader();

    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    void setParameter(int32_t index, float value) override;

private:
    struct Channel {
        float held = 0.0f;             // sample and hold
        float a = 0.0f, b = 0.0f;      // smoothing
        float low = 0.0f, band = 0.0f; // mode 1 filter
        float envelope = 0.0f;
        uint32_t noise = 0;
    };

    struct Crusher {
        float hold, rate, g, h, clip, smoothing;
    };
    template <bool Quantise, bool Smooth>
    void crushBlock(const Crusher& k, float** output, float** input, bool stereo, int32_t frames, float wet,
                    float dry);
    void crush(float** output, float** input, int32_t channels, int32_t frames, float wet, float dry);
    void saturate(float** output, float** input, int32_t channels, int32_t frames, float wet, float dry);

    Channel channels_[2];
    float holdPhase_ = 0.0f; // both channels hold at the same instants
};

} // namespace orvan
