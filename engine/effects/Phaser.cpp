#include "engine/effects/Phaser.h"

#include "engine/effects/InsertMix.h"
#include "engine/effects/UnitMath.h"

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr float kInPhaseCoefficients[3] = {0.232829f, 0.843573f, 0.980351f};
constexpr float kQuadratureCoefficients[3] = {0.612779f, 0.942636f, 0.995302f};
constexpr float kFeedbackScale = 0.8f;
constexpr float kOutputScale = 0.9f;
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
    if (v < 0.5f)
        return v * (8.0f - 16.0f * v);
    const float w = v - 0.5f;
    return 16.0f * w * w - 8.0f * w;
}

} // namespace

float Phaser::Chain::tick(float x, const float (&k)[3])
{
    for (int32_t s = 0; s < 3; ++s) {
        const float y = x2[s] + k[s] * (y2[s] - x);
        x2[s] = x1[s];
        x1[s] = x;
        y2[s] = y1[s];
        y1[s] = y + kDenormalGuard;
        x = y;
    }
    return x;
}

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
    for (Channel& c : channels_)
        c = Channel{};
}

void Phaser::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    const bool both = index >= kBothAmounts && index <= kBothFeedbacks;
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
    const int32_t mode = truncToRange(value(kMode), -1, 2);
    if (mode != 0 && mode != 1)
        return;
    const float wet = Module::wet();
    const float dry = dryTerm(output, input, Module::dry());
    const float reversed = value(kRightReversed) >= 0.5f ? -1.0f : 1.0f;

    struct Side {
        float step, amount, feedback, cosineSign;
    };
    Side sides[2];
    for (int32_t c = 0; c < 2; ++c) {
        const int32_t offset = c * (kRightAmount - kLeftAmount);
        const float rate = value(kLeftRate + offset);
        const float sign = c == 0 ? 1.0f : reversed;
        sides[c] = {clampToRange(3.0f * (rate * rate + 0.001f) / sampleRate(), 0.0f, 0.5f),
                    kOutputScale * value(kLeftAmount + offset),
                    kFeedbackScale * value(kLeftFeedback + offset) * sign, sign};
    }

    // Both channels per sample: in mode 0 each takes the mono sum, which in place must be read
    // before either output is written.
    Channel ch[2] = {channels_[0], channels_[1]};
    for (int32_t i = 0; i < frames; ++i) {
        const float in[2] = {input[0][i], input[1][i]};
        const float mono = 0.5f * (in[0] + in[1]);
        for (int32_t c = 0; c < 2; ++c) {
            const Side& side = sides[c];
            Channel& h = ch[c];
            const float x = (mode == 0 ? mono : in[c]) + side.feedback * h.previous + kDenormalGuard;
            h.phase = advancePhase(h.phase, side.step);
            const float s = parabolicSine(h.phase);
            const float co = parabolicSine(advancePhase(h.phase, 0.25f));
            const float inPhase = h.inPhase.tick(x, kInPhaseCoefficients);
            const float quadrature = h.quadratureLate;
            h.quadratureLate = h.quadrature.tick(x, kQuadratureCoefficients);
            const float a = side.amount * (quadrature * co * side.cosineSign + s * inPhase);
            h.previous = a;
            h.dc += kDcTracking * (a - h.dc) + kDenormalGuard;
            output[c][i] += wet * (a - h.dc) + dry * in[c];
        }
    }
    channels_[0] = ch[0];
    channels_[1] = ch[1];
}

} // namespace orvan
