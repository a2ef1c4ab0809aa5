#pragma once

#include "engine/effects/DelayLine.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// "chorus": up to six short delay lines whose delays follow their own sweeps, arranged by the
// mode into a two-voice chorus, a three-voice ensemble or a flanger with negative feedback.
// Lines 0, 2 and 4 are the left lines, 1, 3 and 5 the right ones; lines 2k and 2k + 1 form
// pair k.
class Chorus : public Module {
public:
    enum Mode : int32_t {
        kMonoChorus = 0,
        kStereoChorus,
        kOff,
        kEnsemble, // three pairs on the mono sum
        kMonoFlanger,
        kStereoFlanger,
    };
    enum Parameter : int32_t {
        kMode = 0,
        kLeftDelay,
        kLeftRate,
        kLeftDepth,
        kLeftFeedback,
        kRightDelay,
        kRightRate,
        kRightDepth,
        kRightFeedback,
        kBothDelays, // also set the left and right values
        kBothRates,
        kBothDepths,
        kBothFeedbacks,
        kPhaseOffset, // the right line's sweep phase within a pair; the ensemble's rate step
        kParameterCount
    };
    static constexpr int32_t kLines = 6;

    explicit Chorus(Mode mode = kStereoChorus);
    ~Chorus() override;

    bool activate() override;
    void deactivate() override;
    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    bool setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;
    void setParameter(int32_t index, float value) override;

    // The sweep phase of a line, 0..1.
    float linePhase(int32_t line) const { return static_cast<float>(lines_[line].phase * (1.0 / 4294967296.0)); }
    // The work buffer that holds a block's echoes, and its length in frames.
    const float* workBuffer() const { return work_; }
    int32_t workFrames() const { return workFrames_; }

private:
    struct Line {
        DelayLine delay;
        uint32_t phase = 0;  // fraction of a cycle, in 2^-32
        uint32_t step = 0;   // phase advance per sample
        float depth = 0.0f;  // samples
        float offset = 0.0f; // samples
    };

    static int32_t voicesOf(int32_t mode) { return mode == kEnsemble ? 3 : 2; }
    void spreadPhases(int32_t mode, float offset);
    void configureLines(int32_t mode);
    void runLines(int32_t mode, float** input, float** echoes, int32_t frames);
    void freeLines();

    Line lines_[kLines];
    float* work_ = nullptr; // left echoes, then right echoes
    int32_t workFrames_ = 0;
    float currentWet_ = 0.0f, currentDry_ = 0.0f;
    bool rampsInitialised_ = false;
    // Asked to be active: an activation without a usable rate completes when the rate comes.
    std::atomic<bool> wanted_{false};
    // A mode change respreads the phases, which the audio thread owns: it applies the request.
    std::atomic<bool> spreadPending_{false};
};

} // namespace orvan
