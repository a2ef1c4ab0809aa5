#pragma once

#include "engine/effects/DelayLine.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// Stereo echo "delay": two long lines with feedback, high damping and low cut, tempo-synced or
// free times, six routings, and two short modulated lines that wobble the echoes' pitch.
//
// Parameters may arrive from the preset thread while the audio thread processes: values sit in
// the module's atomic parameter slots, and what the lines need (times, coefficients) is handed
// over through atomics and applied by process() at the start of the next block.
class Delay : public Module {
public:
    enum Parameter : int32_t {
        kMode = 0,
        kLeftTime,
        kRightTime,
        kBothTimes,
        kRightOffset,
        kCrossGain,
        kLeftFeedback,
        kRightFeedback,
        kBothFeedbacks,
        kLeftDamping,
        kRightDamping,
        kBothDampings,
        kLeftLowCut,
        kRightLowCut,
        kBothLowCuts,
        kModDepth,
        kLineLength,
        kParameterCount
    };

    Delay();
    ~Delay() override;

    bool activate() override;
    void deactivate() override;
    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    bool setSampleRate(float rate) override;
    void setTempo(float bpm) override;
    void setTempoFree(bool flag) override;
    void setParameter(int32_t index, float value) override;

    // Samples per long line; the engine keeps a silent delay running for this long.
    int32_t lineLength() const { return lineLength_.load(std::memory_order_relaxed); }
    // The delay in samples that line c (0 left, 1 right) is set to, as computed from the
    // parameters and tempo; 0 while inactive.
    int32_t lineDelay(int32_t c) const;
    // Where line c's delay has glided to so far, in samples.
    float currentDelay(int32_t c) const { return long_[c].currentDelay(); }

private:
    struct ModulatedLine {
        DelayLine line;
        float phase = 0.0f;
        float depth = 0.0f;
    };

    bool fiveSecondLines() const { return value(kLineLength) >= 0.5f; }
    float effectiveTempo() const;
    void requestTimes(int32_t lines);
    void applyPendingTimes();
    void applyCoefficients();
    void setDampingCoefficient(int32_t c, float v);
    void setLowCutCoefficient(int32_t c, float v);
    void freeLines();
    float modulate(ModulatedLine& m, float x, float phaseStep);

    DelayLine long_[2];
    ModulatedLine mod_[2];
    std::atomic<int32_t> lineLength_{0};
    // Asked to be active: an activation without a usable rate completes when the rate comes.
    std::atomic<bool> wanted_{false};
    // The base's flag is a plain byte; the audio thread reads this copy.
    std::atomic<bool> synced_{true};

    // Coefficients set on any thread, copied into the long lines by process().
    std::atomic<float> feedback_[2] = {};
    std::atomic<float> damping_[2] = {};
    std::atomic<float> lowCut_[2] = {};
    // Bits 0 and 1: line c needs its time recomputed; bits 2 and 3: without glide.
    std::atomic<int32_t> pendingTimes_{0};
};

} // namespace orvan
