/*
 * Processes audio in stretches of about a millisecond. Before each stretch process calls
 * controlStep, which moves the smoothers and the LFO and sets the filter coefficients that the
 * sample loop then uses unchanged. setParameter reaches the control step through atomics alone, so
 * it may run on another thread. setSampleRate, snapSmoothers and reset write plain members and
 * must not overlap process.
 */
#include "engine/effects/analogphaser/PhaserEngine.h"

#include "engine/effects/UnitAllocation.h"
#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr float kControlSeconds = 0.001f;
constexpr float kSmoothingRadians = -18849.556640625f; // -2 pi x 3000 Hz
constexpr float kStageSpread = 0.957f;    // each stage past the second sits this much lower
constexpr float kDegreesToPhase = 0.0055555557f; // a 180th
constexpr float kCutoffSettled = 2.0f;    // Hz from the target at which the design stops

struct Range {
    float lo, hi;
};
// One row per Parameter, in enum order. The sweep corners are merely kept finite here; fraction
// brings them into 0..1.
constexpr Range kClamp[PhaserEngine::kParameterCount] = {
    {0.0f, 1.0f}, {0.0f, 1.0f}, {20.0f, 20000.0f}, {1.0f, 16.0f}, {-1e30f, 1e30f},
    {-1e30f, 1e30f}, {-0.999f, 0.999f}, {0.0f, 5.0f}, {0.0f, 180.0f},
};

// A phase that left 0..1 is folded back into it.
inline float fold(float p)
{
    if (p > 1.0f)
        return 2.0f - p;
    if (p < 0.0f)
        return -p;
    return p;
}

inline float allpassCoefficient(float f) { return (1.0f - f) / (1.0f + f); }

} // namespace

// The old engine is freed before the new one is built, so a failure loses it too.
bool createPhaserEngine(std::unique_ptr<PhaserEngine>& slot, float sampleRate)
{
    slot.reset();
    slot.reset(newUnitPart<PhaserEngine>(sampleRate));
    return slot != nullptr;
}

PhaserEngine::PhaserEngine(float sampleRate)
{
    // The rate comes first because the sweep corners set below are converted with it. The
    // smoothers still stand at 0 afterwards, so the output fades in unless snapSmoothers or reset
    // runs before process.
    setSampleRate(sampleRate);
    for (ButterworthLowpass& lp : lowpass_)
        lp.setSections(2);
    setParameter(kDry, 0.5f);
    setParameter(kWet, 0.5f);
    setParameter(kCutoff, sampleRate * 0.5f);
    setParameter(kStages, 4.0f);
    setParameter(kSweepLow, 300.0f);
    setParameter(kSweepHigh, 3000.0f);
    setParameter(kFeedback, 0.0f);
    setParameter(kRate, 0.1f);
    setParameter(kStereoPhase, 0.0f);
}

// A corner as a share of the rate: 1 above half the rate, never below 0 (a negative
// frequency would make the stages unstable).
float PhaserEngine::fraction(float hz) const
{
    // At 44100 Hz a corner of 22050 gives 0.5 and a higher one 1. A share of 1 makes the all-pass
    // coefficient 0, which turns the stage into a plain one-sample delay.
    if (hz > rate_ * 0.5f)
        return 1.0f;
    return clampToRange(hz * reciprocal_, 0.0f, 1.0f);
}

void PhaserEngine::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    // NaN becomes the lower bound, and the stage count cannot exceed the 16 stages that exist.
    const float v = clampToRange(value, kClamp[index].lo, kClamp[index].hi);
    parameters_[index].store(v, std::memory_order_relaxed);
    switch (index) {
    case kCutoff: lowpassOn_.store(v < kLowpassOff, std::memory_order_relaxed); break;
    case kStages: stageCount_.store(static_cast<int32_t>(v), std::memory_order_relaxed); break;
    case kSweepLow: lowFraction_.store(fraction(v), std::memory_order_relaxed); break;
    case kSweepHigh: highFraction_.store(fraction(v), std::memory_order_relaxed); break;
    case kRate: lfoOn_.store(v != 0.0f ? 1.0f : 0.0f, std::memory_order_relaxed); break;
    default: break;
    }
}

float PhaserEngine::getParameter(int32_t index) const
{
    return index >= 0 && index < kParameterCount ? parameters_[index].load(std::memory_order_relaxed) : 0.0f;
}

void PhaserEngine::setSampleRate(float rate)
{
    rate_ = rate;
    reciprocal_ = 1.0f / rate;
    // A clamped cutoff is at least 20, so 0 cannot match it and an active low-pass is designed
    // again for the new rate.
    lastCutoff_ = 0.0f;
    // Below 1 kHz a millisecond is less than a sample: step every sample.
    const float interval = rate * kControlSeconds;
    interval_ = interval >= 1.0f ? static_cast<int32_t>(interval) : 1;
    advance_ = interval >= 1.0f ? interval : 1.0f;
    for (ButterworthLowpass& lp : lowpass_)
        lp.setSampleRate(rate);
    lowFraction_.store(fraction(getParameter(kSweepLow)), std::memory_order_relaxed);
    highFraction_.store(fraction(getParameter(kSweepHigh)), std::memory_order_relaxed);
    // At 44100 Hz q is about 0.652: each control step covers some 35% of the remaining distance,
    // and ten steps leave about 1.4%.
    const float q = std::exp(kSmoothingRadians / rate);
    for (Smoother& s : smoothers_) {
        s.k0 = 1.0f - q;
        s.k1 = -q;
    }
}

float PhaserEngine::target(int32_t smoothed) const
{
    switch (smoothed) {
    case kSmoothDry: return getParameter(kDry);
    case kSmoothWet: return getParameter(kWet);
    case kSmoothFeedback: return getParameter(kFeedback);
    case kSmoothStereo: return getParameter(kStereoPhase);
    case kSmoothLow: return lowFraction_.load(std::memory_order_relaxed);
    case kSmoothHigh: return highFraction_.load(std::memory_order_relaxed);
    case kSmoothCutoff: return getParameter(kCutoff);
    case kSmoothRate: return getParameter(kRate);
    case kSmoothOn: return lfoOn_.load(std::memory_order_relaxed);
    }
    return 0.0f;
}

void PhaserEngine::snapSmoothers()
{
    for (int32_t s = 0; s < kSmoothedCount; ++s)
        smoothers_[s].value = target(s);
}

void PhaserEngine::reset()
{
    for (auto& chain : chains_)
        for (Stage& s : chain)
            s.state = 0.0f;
    for (ButterworthLowpass& lp : lowpass_)
        lp.clear();
    // The parameters survive a reset, so playback resumes at their current gains without a glide.
    snapSmoothers();
    lastCutoff_ = -1.0f;
    phase_ = rightPhase_ = 0.0f;
    direction_ = 1.0f;
    feedbackA_ = feedbackB_ = 0.0f;
}

// Moves the LFO over the next interval (or the left samples of the block, when fewer) and
// sets the stages and the low-pass for it.
void PhaserEngine::controlStep(int32_t left)
{
    // The cutoff smoother is left out because it moves only along with a redesign of the low-pass
    // below.
    for (int32_t s : {kSmoothDry, kSmoothWet, kSmoothFeedback, kSmoothStereo, kSmoothLow, kSmoothHigh, kSmoothRate, kSmoothOn})
        smoothers_[s].step(target(s));
    // A cycle runs from 0 to 1 and back, a distance of 2. At 0.5 Hz and 44100 Hz a full interval
    // moves phase_ by 44.1 x 2 x 0.5 / 44100 = 0.001.
    const float increment = 2.0f * smoothers_[kSmoothRate].value * reciprocal_;
    // Taken before the phase moves, so this interval uses the phase on which the last one ended.
    const float u = phase_ * phase_;
    const float v = rightPhase_ * rightPhase_;

    const float step = left < interval_ ? static_cast<float>(left) : advance_;
    phase_ += step * direction_ * increment;
    if (phase_ > 1.0f) {
        phase_ = 2.0f - phase_;
        direction_ = -direction_;
    } else if (phase_ < 0.0f) {
        phase_ = -phase_;
        direction_ = -direction_;
    }
    // At 180 degrees the right channel runs opposite to the left: phase 0.3 becomes 1.3 and folds
    // to 0.7.
    rightPhase_ = fold(phase_ + smoothers_[kSmoothStereo].value * kDegreesToPhase);

    const float low = smoothers_[kSmoothLow].value;
    // At rate 0 the last factor glides to 0, so the sweep slides to the low corner instead of
    // freezing midway. With corners of 300 and 3000 Hz, phase 0.5 gives 300 + 2700 x 0.25 = 975
    // Hz.
    const float span = (smoothers_[kSmoothHigh].value - low) * smoothers_[kSmoothOn].value;
    float fA = low + span * u;
    float fB = low + span * v;
    activeStages_ = stageCount();
    for (int32_t k = 0; k < activeStages_; ++k) {
        // The factor accumulates: the last of 16 stages sits at 0.957 to the 14th power, about 54%
        // of the first.
        if (k >= 2) {
            fA *= kStageSpread;
            fB *= kStageSpread;
        }
        chains_[0][k].c = allpassCoefficient(fA);
        chains_[1][k].c = allpassCoefficient(fB);
    }

    const float cutoff = getParameter(kCutoff);
    // Glide and design repeat at each control step until the smoothed cutoff is within 2 Hz;
    // lastCutoff_ then matches the target and both rest until it changes.
    if (lowpassOn() && cutoff != lastCutoff_) {
        const float smoothed = smoothers_[kSmoothCutoff].step(cutoff);
        lowpass_[0].design(smoothed, 0.0f);
        lowpass_[1].setCoefficients(lowpass_[0].coefficients());
        if (std::fabs(smoothed - cutoff) < kCutoffSettled)
            lastCutoff_ = cutoff;
    }
}

void PhaserEngine::process(float** inputs, float** outputs, int32_t frames)
{
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    for (int32_t j = 0; j < frames;) {
        // At 44100 Hz a block of 100 frames splits into 44, 44 and 12 samples, and the last step
        // moves the LFO by just 12.
        controlStep(frames - j);
        const int32_t count = activeStages_;
        const float dry = smoothers_[kSmoothDry].value;
        const float wet = smoothers_[kSmoothWet].value;
        const float feedback = smoothers_[kSmoothFeedback].value;
        const bool filtered = lowpassOn();
        for (const int32_t end = std::min(frames, j + interval_); j < end; ++j) {
            const float eL = filtered ? lowpass_[0].process(inL[j]) : inL[j] + kDenormalGuard;
            const float eR = filtered ? lowpass_[1].process(inR[j]) : inR[j] + kDenormalGuard;
            // Feeds back the chain's output of the previous sample. All-pass stages leave the
            // level unchanged, so a feedback of at most 0.999 in size lets the loop die away.
            float sA = eL + feedbackA_ * feedback;
            float sB = eR + feedback * feedbackB_;
            for (int32_t k = 0; k < count; ++k) {
                Stage& a = chains_[0][k];
                // One state value per stage is enough: this equals y[n] = x[n-1] - c x[n] + c
                // y[n-1].
                const float m = a.state - a.c * sA;
                a.state = sA + a.c * m;
                sA = m;
                Stage& b = chains_[1][k];
                const float n = b.state - b.c * sB;
                b.state = sB + b.c * n;
                sB = n;
            }
            feedbackA_ = sA;
            feedbackB_ = sB;
            // The dry share is taken after the low-pass, so the cutoff acts on it as well.
            outL[j] = wet * sA + dry * eL;
            outR[j] = dry * eR + wet * sB;
        }
    }
}

} // namespace orvan
