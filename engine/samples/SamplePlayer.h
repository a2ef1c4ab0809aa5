#pragma once

#include "engine/core/VoiceCapacity.h"
#include "engine/filters/VoiceDistortion.h"
#include "engine/oscillator/PanRamp.h"
#include "engine/samples/SampleSet.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// Sample source "splay": plays zones of a loaded sample set with up to five detuned unison
// copies per voice, interpolated at a selectable quality, through its own voice distortion,
// panned into the voice bus.
class SamplePlayer : public Module {
public:
    enum Parameter : int32_t {
        kGain,         // 2 v^2
        kPan,
        kUnisonOn,     // >= 0.5
        kRandomStart,  // >= 0.5
        kUnisonVoices, // 2 + trunc(3.99 v), held to 2..5
        kDetuneSpread,
        kPanSpread,
        kDistortion, // passed to the inner distortion's drive
        kParameterCount
    };
    enum VoiceValue : int32_t { kVoiceGain, kVoicePan, kPitchOffset };
    enum PlayMode : int32_t { kForward, kBackwardLoop, kBackwardOnce, kPingPong, kPlayModeCount };
    enum Quality : int32_t { kNearest, kLinear, kCubic, kAdaptive, kQuintic, kQualityCount };

    static constexpr int32_t kVoices = kVoiceCapacity;
    static constexpr int32_t kSubVoices = 5;
    // Zone samples advanced per output sample are held to this; larger steps only alias.
    static constexpr float kMaxStep = 256.0f;

    SamplePlayer();
    ~SamplePlayer() override;

    void reset() override;
    void resetVoice(int32_t voice) override;
    // Adds the voice's sound to output[0] and output[1]; input is not read.
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    void setTuning(float a4) override;
    void setParameter(int32_t index, float value) override;
    bool isVoiceActive(int32_t voice) const override;

    // Starts voice on zone (null clears it); start and range are fractions of the zone, and
    // start + range may reach 2.
    void startZone(const SampleZone* zone, float start, float range, int32_t voice);
    void setVoicePitch(float note, int32_t voice);
    void setVoiceValue(int32_t index, float value, int32_t voice);

    // Written by the engine directly, not through parameters; out-of-range values are held.
    void setQuality(int32_t quality);
    void setPlayMode(int32_t mode);
    int32_t quality() const { return quality_.load(std::memory_order_relaxed); }
    int32_t playMode() const { return playMode_.load(std::memory_order_relaxed); }

    int32_t unisonCount() const;
    VoiceDistortion& distortion() { return distortion_; }
    float voiceStep(int32_t voice) const { return valid(voice) ? voices_[voice].step : 0.0f; }
    int32_t subVoicePosition(int32_t voice, int sub) const { return voices_[voice].position[sub]; }
    double subVoiceFraction(int32_t voice, int sub) const { return voices_[voice].fraction[sub]; }
    bool voiceReversed(int32_t voice) const { return voices_[voice].reversed; }

    // Renders count frames of sub-voice sub at step into scratch buffer 0 (and 1 for a stereo
    // zone), without gain, pan or distortion. Returns the channels rendered, 0 without a zone.
    int renderSubVoice(int32_t voice, int sub, float step, int32_t frames);

private:
    struct SampleVoice {
        PanRamp ramps[kSubVoices];
        double fraction[kSubVoices];
        float voiceGain;
        float voicePan;
        float pitchOffset;
        int32_t position[kSubVoices];
        float step;
        float pitchCache;
        const SampleZone* zone;
        bool active;
        bool reversed;
        bool started;
    };

    static bool valid(int32_t voice) { return voice >= 0 && voice < kVoices; }
    static void clearVoice(SampleVoice& v);
    void mixSubVoice(PanRamp& ramp, int channels, float* left, float* right, int32_t frames, float gain,
                     float pan) const;

    SampleVoice voices_[kVoices];
    VoiceDistortion distortion_;
    std::atomic<int32_t> quality_{kAdaptive};
    std::atomic<int32_t> playMode_{kForward};
};

} // namespace orvan
