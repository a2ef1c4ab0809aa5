#pragma once

#include "engine/core/VoiceCapacity.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// Voice filter "SVF": modes 0..11 = structure (mode % 3: one-pole pair, two-pole, four-pole)
// times output tap (mode / 3: low, high, band, band-removed).
class StateVariableFilter : public Module {
public:
    static constexpr int32_t kVoices = kVoiceCapacity;
    static constexpr int32_t kModes = 12;

    StateVariableFilter();

    void reset() override;
    void resetVoice(int32_t voice) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    void setMode(int32_t mode) override;

    // One voice's stereo bus, filtered in place.
    struct VoiceBus {
        float* channel[2];
        int32_t voice;
    };
    static constexpr int32_t kLanes = 4;
    static constexpr int32_t kWideLanes = 8;
    // The most voices one call filters together: two groups of eight, interleaved.
    static constexpr int32_t kGroupVoices = 2 * kWideLanes;
    // Filters several voices side by side in SIMD lanes, sixteen, eight or four at a time, each
    // exactly as process(bus, bus, frames, voice) would; both channels of every bus must be present.
    void processVoices(const VoiceBus* buses, int32_t count, int32_t frames);

    int32_t mode() const { return mode_; }
    float coefficient(int32_t voice, int channel) const { return voices_[voice].channel[channel].g; }

    struct Targets {
        float f, damping, o, w;
    };
    Targets targets(int32_t voice) const;

private:
    void prepare(int32_t voice, int32_t frames, Targets& t, float gStep[2]);
    static bool usableBuses(const VoiceBus* buses, int32_t count);
    struct WideGroup;
    void gatherWide(const VoiceBus* buses, int32_t count, int32_t frames, int32_t states, WideGroup& group);
    static void scatterWide(WideGroup& group, int32_t states);
    void processWide(const VoiceBus* buses, int32_t count, int32_t frames); // five to sixteen voices

    struct Channel {
        float s[8];
        float g;
    };
    struct VoiceState {
        Channel channel[2];
        bool initialised;
    };

    // Set by the preset application on the host's or the editor's thread while voices render.
    std::atomic<int32_t> mode_{2};
    VoiceState voices_[kVoices] = {};
};

} // namespace orvan
