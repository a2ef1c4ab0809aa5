#pragma once

#include "engine/core/VoiceCapacity.h"
#include "engine/filters/VoiceDistortion.h"
#include "engine/oscillator/PanRamp.h"
#include "engine/oscillator/Waveform.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// Virtual-analogue source "vaosc": nine waveforms, up to five detuned unison copies per voice,
// segment waveforms rendered with band-limited corrections of their jumps and kinks.
class VaOscillator : public Module {
public:
    enum Parameter : int32_t {
        kGain,         // 2 v^2
        kPan,
        kMorph,
        kUnisonOn,     // >= 0.5
        kRandomStart,  // >= 0.5
        kUnisonVoices, // 2 + trunc(3.99 v), held to 2..5
        kDetuneSpread,
        kPanSpread,
        kDistortion,   // passed to the inner distortion's drive
        kParameterCount
    };
    enum VoiceValue : int32_t { kVoiceGain, kVoicePan, kPitchOffset, kMorphOffset };

    static constexpr int32_t kVoices = kVoiceCapacity;
    static constexpr int32_t kSubVoices = 5;
    // A correction spans kRing slots from the current one. The slots run straight (no wrap)
    // for runs of up to kRun samples; before a run that would pass the last slot, the pending
    // window moves back to the front.
    static constexpr int32_t kRing = 32;
    static constexpr int32_t kRun = 64;
    static constexpr int32_t kSlots = kRing + kRun + kRing;
    static constexpr int32_t kDcEntries = 128;

    VaOscillator();

    void reset() override;
    void resetVoice(int32_t voice) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;

    // One voice's stereo bus, mixed into.
    struct VoiceBus {
        float* channel[2];
        int32_t voice;
    };
    static constexpr int32_t kLanes = 4;
    // Segment waveforms draw no random numbers, so their voices may be rendered in any order.
    bool rendersSegments() const { return waveform_ && waveform_->chain; }
    // Several voices rendered side by side, each exactly as process(bus, bus, frames, voice)
    // would render it; distinct voices only.
    void processVoices(const VoiceBus* buses, int32_t count, int32_t frames);
    void setTuning(float a4) override;
    void setParameter(int32_t index, float value) override;

    void selectWaveform(int index);
    void selectWaveformByName(const char* name);
    void setVoicePair(float startPhase, float phaseRange, int32_t voice);
    // Inline: the control tick sets every playing voice's values and pitch.
    void setVoiceValue(int32_t index, float value, int32_t voice)
    {
        if (!valid(voice))
            return;
        Voice& v = voices_[voice];
        switch (index) {
        case kVoiceGain: v.voiceGain = value; break;
        case kVoicePan: v.voicePan = value; break;
        case kPitchOffset: v.pitchOffset = value; break;
        case kMorphOffset: v.morphOffset = value; break;
        default: break;
        }
    }
    // The step follows the note (with the voice's offset); it is recomputed only when that moves.
    void setVoicePitch(float note, int32_t voice)
    {
        if (!valid(voice))
            return;
        Voice& v = voices_[voice];
        const float d = note + v.pitchOffset;
        std::atomic_ref<float> cache(v.pitchCache); // a retune on another thread unsets it
        if (100.0f * d == cache.load(std::memory_order_relaxed))
            return;
        cache.store(100.0f * d, std::memory_order_relaxed);
        setVoiceStep(v, d);
    }

    const char* waveformName() const { return waveformName_; }
    float dcCorrection(int i) const { return dc_[i]; }
    float voiceStep(int32_t voice) const { return valid(voice) ? voices_[voice].step : 0.0f; }
    float subVoicePhase(int32_t voice, int sub) const { return voices_[voice].sub[sub].phase; }
    float subVoiceValue(int32_t voice, int sub) const { return voices_[voice].sub[sub].y; }
    float subVoiceSlope(int32_t voice, int sub) const { return voices_[voice].sub[sub].slope; }
    int32_t subVoiceSegment(int32_t voice, int sub) const { return voices_[voice].sub[sub].segment; }
    int32_t unisonCount() const;
    VoiceDistortion& distortion() { return distortion_; }

    // Renders sub-voice `sub` of `voice` at `step` into out (no pan, gain or distortion).
    void renderSubVoice(int32_t voice, int sub, float step, float* out, int32_t frames);
    static constexpr int32_t kWideLanes = 8;
    // Sub-voice `sub` of up to kWideLanes distinct voices, each exactly as renderSubVoice
    // renders it, side by side in one kernel where the waveform is a segment chain and every
    // step is above zero; else one after the other.
    void renderSubVoices(const int32_t* voices, int32_t count, int sub, const float* steps, float* const* outs,
                         int32_t frames);

private:
    // The values a boundary into each segment of a waveform takes at one morph: they change
    // only when the waveform or the sub-voice's morph does, so a sub-voice keeps them. Two
    // segments hold the longest chain; a longer one is computed at every boundary.
    static constexpr int32_t kCachedSegments = 2;
    struct SegmentValues {
        float end; // end phase, held to 1
        float slope;
        float start;
        float finish;
    };
    struct SegmentCache {
        const WaveSegment* chain; // none yet
        float morph;
        float dc;
        int32_t count;
        SegmentValues segment[kCachedSegments];
    };
    struct SubVoice {
        float phase;
        float segmentEnd;
        float acc;
        float slope;
        int32_t segment;
        int32_t ring; // the current slot
        // Pending corrections per slot: [0] of the value (jumps), [1] of the slope (kinks).
        float corrections[kSlots][2];
        float y;
        float morph;
        SegmentCache segments;
        PanRamp ramp;
    };
    struct Voice {
        SubVoice sub[kSubVoices];
        float held[kSubVoices];
        float voiceGain;
        float voicePan;
        float pitchOffset;
        float morphOffset;
        float pitchCache;
        float step;
        float startPhase;
        float phaseRange;
        bool started;
    };

    static bool valid(int32_t voice) { return voice >= 0 && voice < kVoices; }
    void setVoiceStep(Voice& v, float note) const;
    static void clearVoice(Voice& v);
    void initSubVoice(SubVoice& s, float x, float m) const;
    static void settleRing(SubVoice& s, int32_t run);
    void renderSegments(SubVoice& s, float step, float morph, float* out, int32_t frames) const;
    void renderSegmentLanes(SubVoice* const (&s)[kLanes], const float (&step)[kLanes], const float (&morph)[kLanes],
                            float* const (&out)[kLanes], int32_t count, int32_t frames) const;
    // Eight lanes: two groups of four in one kernel, their value chains side by side; every
    // lane's state is kept.
    void renderSegmentWide(SubVoice* const (&s)[kWideLanes], const float (&step)[kWideLanes],
                           const float (&morph)[kWideLanes], float* const (&out)[kWideLanes],
                           int32_t frames) const;
    // The kernels of SegmentKernels.h built for AVX2 (VaOscillatorAvx2.cpp); only where
    // avx2LanesEnabled().
    void renderSegmentRunAvx2(SubVoice& s, float step, float morph, float* out, int32_t frames) const;
    void renderSegmentLaneRunAvx2(SubVoice* const (&s)[kLanes], const float (&step)[kLanes],
                                  const float (&morph)[kLanes], float* const (&out)[kLanes], int32_t count,
                                  int32_t frames) const;
    void renderSegmentWideRunAvx2(SubVoice* const (&s)[kWideLanes], const float (&step)[kWideLanes],
                                  const float (&morph)[kWideLanes], float* const (&out)[kWideLanes],
                                  int32_t frames) const;
    void renderSegmentGroup(SubVoice* const (&subs)[kWideLanes], const float (&steps)[kWideLanes],
                            const float (&morphs)[kWideLanes], float* const (&outs)[kWideLanes], int32_t n,
                            int32_t frames) const;
    void processGroup(const VoiceBus* buses, int32_t count, int32_t frames);
    void renderGenerator(Voice& v, int sub, float step, float* out, int32_t frames);

    VoiceDistortion distortion_;
    Voice voices_[kVoices];
    char waveformName_[32] = {};
    WaveGenerator generator_ = WaveGenerator::kNone;
    float frequencyFactor_ = 0.001f;
    float startOffset_ = 0.0f;
    const Waveform* waveform_ = nullptr;
    float dc_[kDcEntries] = {};
};

} // namespace orvan
