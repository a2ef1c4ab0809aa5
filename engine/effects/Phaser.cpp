/*
 * Sweeps each channel with a slow frequency shift: two chains of allpass sections give versions of
 * the input about a quarter cycle apart, which a sine and a cosine of the sweep phase weight and
 * sum. That sum feeds back into the next sample's input and, with its DC removed, is added to the
 * output beside the dry term. process works on copies of the chain and channel histories and
 * stores them back after the block, so the sweep runs on across calls. It needs both stereo
 * buffers and otherwise leaves the output alone.
 */
#include "engine/effects/Phaser.h"

#include "engine/effects/InsertMix.h"
#include "engine/effects/UnitMath.h"
#include "engine/core/Lanes.h"

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr float kInPhaseCoefficients[3] = {0.232829f, 0.843573f, 0.980351f};
constexpr float kQuadratureCoefficients[3] = {0.612779f, 0.942636f, 0.995302f};
constexpr float kFeedbackScale = 0.8f;
constexpr float kOutputScale = 0.9f;
// A time constant of about 1,000 samples, 23 ms at 44.1 kHz.
constexpr float kDcTracking = 0.001f;

struct Defaults {
    Phaser::Parameter index;
    float value;
};
constexpr Defaults kDefaults[] = {
    {Phaser::kMode, 1.0f},
    {Phaser::kLeftAmount, 0.8f},
    {Phaser::kLeftRate, 0.6f},
    {Phaser::kLeftFeedback, 0.7f},
    {Phaser::kRightAmount, 1.0f},
    {Phaser::kRightRate, 0.65f},
    {Phaser::kRightFeedback, 0.7f},
    {Phaser::kRightReversed, 1.0f},
};

// A parabolic sine of one cycle over 0..1, peaking at +-1.
inline float parabolicSine(float v)
{
    // At 0.25 this is 0.25 x (8 - 4) = 1; at 0.75 the other half has w = 0.25 and gives 1 - 2 =
    // -1.
    if (v < 0.5f)
        return v * (8.0f - 16.0f * v);
    const float w = v - 0.5f;
    return 16.0f * w * w - 8.0f * w;
}

} // namespace

Phaser::Phaser()
{
    setName("phaser");
    setParameterCount(kParameterCount);
    setDryWet(0.0f, 1.0f);
    for (const Defaults& d : kDefaults)
        Module::setParameter(d.index, d.value);
    setActiveFlag(true);
}

void Phaser::reset()
{
    chains_ = Chains{};
    for (Channel& c : channels_)
        c = Channel{};
}

void Phaser::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    const bool both = index >= kBothAmounts && index <= kBothFeedbacks;
    // Relies on amount, rate and feedback having the same order in the left, right and both
    // groups; for other indices the results go unused.
    const int32_t left = kLeftAmount + (index - kBothAmounts), right = kRightAmount + (index - kBothAmounts);
    // A value is unchanged only when what it sets already holds it: "both" values start at 0
    // while the sides they set do not.
    const bool unchanged = Module::value(index) == value
        && (!both || (Module::value(left) == value && Module::value(right) == value));
    if (unchanged)
        return;
    Module::setParameter(index, value);
    if (both) {
        Module::setParameter(left, value);
        Module::setParameter(right, value);
    }
}

void Phaser::process(float** output, float** input, int32_t frames, int32_t)
{
    if (insertChannels(output, input) < 2 || frames <= 0 || !(sampleRate() > 0.0f))
        return;
    // The range is one wider than the modes on each side, so far-off values do not turn into a
    // mode: 1.9 truncates to 1, while 5 becomes 2 and returns below.
    const int32_t mode = truncToRange(value(kMode), -1, 2);
    if (mode != 0 && mode != 1)
        return;
    const float wet = Module::wet();
    // In place with a dry level of 0 this is -1, which cancels the input already in the output.
    const float dry = dryTerm(output, input, Module::dry());
    const float reversed = value(kRightReversed) >= 0.5f ? -1.0f : 1.0f;

    struct Side {
        float step, amount, feedback, cosineSign;
    };
    Side sides[2];
    for (int32_t c = 0; c < 2; ++c) {
        const int32_t offset = c * (kRightAmount - kLeftAmount);
        const float rate = value(kLeftRate + offset);
        // Negating the right cosine turns that channel's shift the other way; its feedback changes
        // sign as well.
        const float sign = c == 0 ? 1.0f : reversed;
        // A rate of 0.6 gives 3 x 0.361 = 1.083 cycles a second. The limit of 0.5 lets
        // advancePhase wrap with a single subtraction.
        sides[c] = {clampToRange(3.0f * (rate * rate + 0.001f) / sampleRate(), 0.0f, 0.5f),
                    kOutputScale * value(kLeftAmount + offset),
                    kFeedbackScale * value(kLeftFeedback + offset) * sign, sign};
    }

    // Both channels per sample: in mode 0 each takes the mono sum, which in place must be read
    // before either output is written.
    using Lanes = Sse2Lanes;
    // The lanes are left I, left Q, right I, right Q, so one pass runs all four chains.
    Lanes k[3], x1[3], x2[3], y1[3], y2[3];
    for (int32_t n = 0; n < 3; ++n) {
        const float kn[4] = {kInPhaseCoefficients[n], kQuadratureCoefficients[n], kInPhaseCoefficients[n],
                             kQuadratureCoefficients[n]};
        k[n] = Lanes::load(kn);
        x1[n] = Lanes::load(chains_.x1[n]);
        x2[n] = Lanes::load(chains_.x2[n]);
        y1[n] = Lanes::load(chains_.y1[n]);
        y2[n] = Lanes::load(chains_.y2[n]);
    }
    const Lanes guard = Lanes::splat(kDenormalGuard);
    const uint32_t oddBits[4] = {0u, ~0u, 0u, ~0u};
    const Lanes odd = Lanes::loadBits(oddBits);
    Lanes late = Lanes::load(chains_.late);
    Channel left = channels_[0], right = channels_[1];
    const float* inL = input[0];
    const float* inR = input[1];
    float* outL = output[0];
    float* outR = output[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float l = inL[i], r = inR[i];
        const float mono = 0.5f * (l + r);
        const float xl = (mode == 0 ? mono : l) + sides[0].feedback * left.previous + kDenormalGuard;
        const float xr = (mode == 0 ? mono : r) + sides[1].feedback * right.previous + kDenormalGuard;
        left.phase = advancePhase(left.phase, sides[0].step);
        right.phase = advancePhase(right.phase, sides[1].step);

        // The sections in lanes: y = x[n-2] + k (y[n-2] - x[n]).
        const Lanes pair = Lanes::pair(xl, xr);
        // Each input goes to both lanes of its channel.
        Lanes x = {_mm_unpacklo_ps(pair.v, pair.v)};
        for (int32_t n = 0; n < 3; ++n) {
            const Lanes y = x2[n] + k[n] * (y2[n] - x);
            x2[n] = x1[n];
            x1[n] = x;
            y2[n] = y1[n];
            y1[n] = y + guard;
            x = y;
        }
        // {I, Q one sample late} per channel, weighted by the sweep's sine and cosine.
        const Lanes mixed = Lanes::select(odd, late, x);
        late = x;
        const Lanes weights = {_mm_setr_ps(sides[0].amount * parabolicSine(left.phase),
                                           sides[0].amount * parabolicSine(advancePhase(left.phase, 0.25f)),
                                           sides[1].amount * parabolicSine(right.phase),
                                           sides[1].amount * sides[1].cosineSign
                                               * parabolicSine(advancePhase(right.phase, 0.25f)))};
        const Lanes w = mixed * weights;
        // Swaps neighbours and adds, so lane 0 holds w0 + w1 for the left and lane 2 holds w2 + w3
        // for the right.
        const Lanes sums = w + Lanes{_mm_shuffle_ps(w.v, w.v, _MM_SHUFFLE(2, 3, 0, 1))};
        const float al = sums.lane<0>(), ar = sums.lane<2>();

        // Fed back with the amount already in it and the DC still present: amount and feedback at
        // 1 give a loop gain of about 0.9 x 0.8 = 0.72.
        left.previous = al;
        right.previous = ar;
        left.dc += kDcTracking * (al - left.dc) + kDenormalGuard;
        right.dc += kDcTracking * (ar - right.dc) + kDenormalGuard;
        outL[i] += wet * (al - left.dc) + dry * l;
        outR[i] += wet * (ar - right.dc) + dry * r;
    }
    for (int32_t n = 0; n < 3; ++n) {
        x1[n].store(chains_.x1[n]);
        x2[n].store(chains_.x2[n]);
        y1[n].store(chains_.y1[n]);
        y2[n].store(chains_.y2[n]);
    }
    late.store(chains_.late);
    channels_[0] = left;
    channels_[1] = right;
}

} // namespace orvan
