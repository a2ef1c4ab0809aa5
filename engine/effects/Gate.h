#pragma once

#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// "Gate": a stereo noise gate. A peak follower per channel opens the gate above an opening
// threshold and closes it below a lower closing threshold; a hold keeps it open after each
// opening, and a gain ramp with its own attack and release moves between full level and a
// floor. Processes channel c of the input into channel c of the output (in place in the
// engine); the module's dry and wet gains are not used.
class Gate : public Module {
public:
    enum Parameter : int32_t { kOn = 0, kOff, kHold, kFloor, kAttack, kRelease, kInvert, kGain, kParameterCount };
    static constexpr float kDefaults[kParameterCount] = {0.8f, 0.9f, 0.0f, 0.0f, 0.2f, 0.4f, 0.0f, 0.0f};

    Gate();

    void reset() override;
    void parameterChanged(int32_t index) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;

    // The value parameter index maps to: thresholds and levels as linear amplitudes, times in
    // seconds, the invert flag as 0 or 1.
    float derived(int32_t index) const { return derived_[index].load(std::memory_order_relaxed); }
    float closingThreshold() const { return derived(kOn) * derived(kOff); }

private:
    struct Channel {
        float open = 0.0f;     // 1 while the gate is open
        float level = 0.0f;    // the ramp's current gain
        float envelope = 0.0f; // the peak follower
        float hold = 0.0f;     // restarts at 1 on opening, decays over the hold time
    };

    std::atomic<float> derived_[kParameterCount] = {};
    Channel channels_[2];
};

} // namespace orvan
