#pragma once

#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// "Compressor": a stereo feedback compressor with parallel mixing. A gain follower per channel
// is driven by the level of the already compressed signal; "ratio" mixes the compressed signal
// (with make-up gain) into the uncompressed one. Two optional state-variable corner filters
// confine the compression to the band between "low" and "high"; the rest passes untouched.
// Processes channel c of the input into channel c of the output (in place in the engine); the
// module's dry and wet gains are not used.
class Compressor : public Module {
public:
    enum Parameter : int32_t { kThreshold = 0, kAttack, kRelease, kGain, kRatio, kLow, kHigh, kParameterCount };
    static constexpr float kDefaults[kParameterCount] = {0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f};
    // The lowest gain target: just under -80 dB.
    static constexpr double kGainFloorExponent = -4.000000059604645;

    Compressor();

    void reset() override;
    void parameterChanged(int32_t index) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;

    // What parameters 0..4 map to: threshold and make-up gain as linear amplitudes, times in
    // seconds, the mix as the compressed share.
    float derived(int32_t index) const { return derived_[index].load(std::memory_order_relaxed); }

private:
    // A state-variable filter step: low band l, high band h.
    struct Corner {
        float b = 0.0f, l = 0.0f, h = 0.0f;
        void step(float v, float w)
        {
            b += w * h;
            l += w * b;
            h = v - b - l;
        }
    };
    struct Channel {
        float gain = 0.0f;
        Corner low, high;
    };

    enum class Band { kFull, kAboveLow, kBelowHigh, kBetween };
    struct Block;
    template <Band B>
    static float compress(Channel& s, float x, const Block& b);
    template <Band B>
    void run(float** output, float** input, int32_t frames, const Block& b);

    std::atomic<float> derived_[kRatio + 1] = {};
    Channel channels_[2];
};

} // namespace orvan
