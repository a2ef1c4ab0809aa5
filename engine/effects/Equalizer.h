#pragma once

#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// "equalizer": a cascade of up to ten cookbook biquad bands, written over the destination.
//
// Parameter 0 is the band count; band k owns parameters 1 + 5k + field. Bands are redesigned
// on the audio thread at the start of the next block after a change, so a half-written
// coefficient set never runs.
class Equalizer : public Module {
public:
    static constexpr int32_t kBands = 10;
    static constexpr int32_t kParameterCount = 1 + 5 * kBands;
    static constexpr int32_t kBandCount = 0;

    enum Field : int32_t {
        kOn = 0,        // on at 0.5 and above
        kKind,          // Kind, truncated
        kFrequency,     // x 22050 Hz
        kWidth,         // Q, bandwidth in octaves, or shelf slope
        kGain,          // x 48 - 24 dB
    };
    enum Kind : int32_t {
        kLowPass = 0,
        kHighPass,
        kBandPassWithGain,
        kBandPass,
        kNotch,
        kPeaking,
        kLowShelf,
        kHighShelf,
        kAllPass,
        kKindCount
    };
    static constexpr int32_t parameterIndex(int32_t band, Field field) { return 1 + 5 * band + field; }

    Equalizer();

    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    bool setSampleRate(float rate) override;
    void setParameter(int32_t index, float value) override;

private:
    struct Biquad {
        bool enabled = false;
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float tick(float in)
        {
            const float out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            return out;
        }
        void run(float* x, int32_t frames);
    };
    static void runPair(Biquad& left, Biquad& right, float* l, float* r, int32_t frames);

    void applyPending();
    void design(int32_t band);

    Biquad bands_[kBands][2];
    uint32_t enableBits_ = 0;
    // Bits 0..9: bands to redesign; bits 16..25: bands whose on flags follow their on value.
    std::atomic<uint32_t> pending_{0};
    static constexpr int32_t kFlagShift = 16;
};

} // namespace orvan
