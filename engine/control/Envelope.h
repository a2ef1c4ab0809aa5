#pragma once

#include "engine/core/VoiceCapacity.h"
#include "plugin/model/Module.h"

#include <cstdint>

namespace orvan {

// Per-voice delay-attack-hold-decay-sustain-release envelope "dAHDSR", advanced once per
// control tick; produces a level 0..1 per voice and processes no audio.
class Envelope : public Module {
public:
    enum Parameter : int32_t {
        kDelay,
        kAttack,
        kHold,
        kDecay,
        kSustain, // applied squared
        kRelease,
        kCurvedAttack,    // on at >= 0.5
        kExponentialTail, // exponential decay and release, on at >= 0.5
        kTimeScale,       // seconds of a full segment parameter
        kAttackCurve,
        kParameterCount
    };

    enum State : uint8_t { kOff, kReleasing, kSustaining, kDecaying, kHolding, kAttacking, kDelaying };

    static constexpr int32_t kVoices = kVoiceCapacity;

    Envelope();

    void reset() override;
    void noteOn(int32_t voice) override;
    void noteOff(int32_t voice) override;
    bool isVoiceActive(int32_t voice) const override;

    // One control tick; returns the voice's level after it.
    float tick(int32_t voice)
    {
        if (!valid(voice))
            return 0.0f;
        VoiceState& v = voices_[voice];
        // A held note spends most of its ticks here: no phase, no segment.
        if (v.state == kSustaining)
            v.level = sustainLevel();
        else if (v.state != kOff)
            advance(v);
        return v.level;
    }

    float level(int32_t voice) const { return valid(voice) ? voices_[voice].level : 0.0f; }
    State state(int32_t voice) const { return valid(voice) ? voices_[voice].state : kOff; }

private:
    struct VoiceState {
        float level;
        float phase;
        float releaseStart;
        State state;
    };

    static bool valid(int32_t voice) { return voice >= 0 && voice < kVoices; }
    float segmentTicks(State state) const;
    float sustainLevel() const
    {
        const float s = value(kSustain);
        return s * s;
    }
    // A tick of a voice in a timed segment or the release.
    void advance(VoiceState& v);

    VoiceState voices_[kVoices] = {};
};

} // namespace orvan
