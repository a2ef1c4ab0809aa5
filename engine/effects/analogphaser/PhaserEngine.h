#pragma once

#include "engine/effects/analogphaser/ButterworthLowpass.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvan {

// A stereo phaser: up to 16 first-order allpass stages per channel with feedback around the
// chain, swept between two corners by a triangle LFO (squared, so it lingers low) with a phase
// offset for the right channel, an optional fourth-order low-pass on the input and smoothed
// gains. The sweep and the gains move once a millisecond (the control interval).
//
// Parameters may be set from another thread while the audio thread processes; they and what
// follows from them are atomics, read at the next control step.
class PhaserEngine {
public:
    enum Parameter : int32_t {
        kDry = 0,
        kWet,
        kCutoff,      // Hz; the low-pass runs below 20000
        kStages,      // 1..16, truncated
        kSweepLow,    // Hz
        kSweepHigh,   // Hz
        kFeedback,    // -0.999..0.999
        kRate,        // LFO Hz, 0..5; 0 stops the sweep at the low corner
        kStereoPhase, // degrees, 0..180
        kParameterCount
    };
    static constexpr int32_t kMaxStages = 16;
    static constexpr float kLowpassOff = 20000.0f;

    explicit PhaserEngine(float sampleRate);

    void setParameter(int32_t index, float value);
    float getParameter(int32_t index) const;
    void setSampleRate(float rate);
    float getSampleRate() const { return rate_; }
    // Every smoothed value jumps to its target.
    void snapSmoothers();
    void reset();
    // Replaces the outputs; reads both input channels before it writes a sample.
    void process(float** inputs, float** outputs, int32_t frames);

    int32_t controlInterval() const { return interval_; }
    int32_t stageCount() const { return stageCount_.load(std::memory_order_relaxed); }
    bool lowpassOn() const { return lowpassOn_.load(std::memory_order_relaxed); }
    // Stage k's coefficient in chain 0 (left) or 1 (right), as the last control step set it.
    float coefficient(int32_t chain, int32_t k) const { return chains_[chain][k].c; }
    const ButterworthLowpass& lowpass(int32_t channel) const { return lowpass_[channel]; }

private:
    // value <- target x k0 - k1 x value
    struct Smoother {
        float k0 = 1.0f, k1 = 0.0f, value = 0.0f;
        float step(float target) { return value = target * k0 - k1 * value; }
    };
    enum Smoothed : int32_t {
        kSmoothDry = 0, kSmoothWet, kSmoothFeedback, kSmoothStereo, kSmoothLow, kSmoothHigh,
        kSmoothCutoff, kSmoothRate, kSmoothOn, kSmoothedCount
    };
    struct Stage {
        float c = 0.0f, state = 0.0f;
    };

    float fraction(float hz) const;
    float target(int32_t smoothed) const;
    void controlStep(int32_t left);

    std::atomic<float> parameters_[kParameterCount] = {};
    std::atomic<int32_t> stageCount_{4};
    std::atomic<float> lowFraction_{0.0f}, highFraction_{0.0f};
    std::atomic<bool> lowpassOn_{false};
    std::atomic<float> lfoOn_{1.0f};

    float rate_ = 0.0f;
    float reciprocal_ = 0.0f;
    int32_t interval_ = 1;   // samples between control steps, at least 1
    float advance_ = 1.0f;   // the LFO's advance per full interval, in samples
    float lastCutoff_ = -1.0f;
    int32_t activeStages_ = 0; // the stage count of the last control step

    float phase_ = 0.0f, rightPhase_ = 0.0f, direction_ = 1.0f;
    Smoother smoothers_[kSmoothedCount];
    Stage chains_[2][kMaxStages];
    ButterworthLowpass lowpass_[2];
    float feedbackA_ = 0.0f, feedbackB_ = 0.0f;
};

// Replaces the slot's engine with a new one at the rate; false, with the slot empty, when
// memory runs out.
bool createPhaserEngine(std::unique_ptr<PhaserEngine>& slot, float sampleRate);

} // namespace orvan
