/*
 * Adds a driven, filtered and clipped, or an exponentially shaped and quantised, copy of the input
 * to the output, with a dry share. process() turns the parameters into one block's coefficients
 * and picks the instance of run() for the mode. run() carries each channel's filter state through
 * the block and stores it at the end, so successive blocks continue one recursion until reset()
 * clears it.
 */
#include "engine/effects/Distortion.h"

#include "engine/effects/InsertMix.h"
#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

// Joins the driven input so that silence does not feed exact zeros into the filter.
constexpr float kDenormalGuard = 1e-18f;
constexpr float kPi = 3.14159265f;

struct Defaults {
    Distortion::Parameter index;
    float value;
};
constexpr Defaults kDefaults[] = {
    {Distortion::kMode, 0.0f},
    {Distortion::kDrive, 0.5f},
    {Distortion::kTone, 0.5f},
    {Distortion::kLevel, 1.0f},
    {Distortion::kQuantisation, 0.5f},
};


// (e^(o x) - 1) / o and its odd mirror, limited to +-0.5.
inline float exponentialShape(float x, float o)
{
    // The slope is 1 near zero and grows with x. For o = 4, 0.2 gives 0.306, and the limit is
    // reached at ln(3) / 4, about 0.275.
    if (x >= 0.0f)
        return std::min((std::exp(o * x) - 1.0f) / o, 0.5f);
    return std::max((1.0f - std::exp(-o * x)) / o, -0.5f);
}

} // namespace

Distortion::Distortion()
{
    setName("distortion");
    setParameterCount(kParameterCount);
    setDryWet(0.0f, 1.0f);
    for (const Defaults& d : kDefaults)
        Module::setParameter(d.index, d.value);
    setActiveFlag(true);
}

void Distortion::reset()
{
    for (BandPass& f : filters_)
        f = BandPass{};
}

void Distortion::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < kParameterCount)
        Module::setParameter(index, value);
}

void Distortion::process(float** output, float** input, int32_t frames, int32_t)
{
    const int32_t channels = insertChannels(output, input);
    if (channels == 0 || frames <= 0 || !(sampleRate() > 0.0f))
        return;
    // The limits lie one step outside modes 0..2, so a mode beyond either end fails the next test
    // and adds nothing.
    const int32_t shape = truncToRange(value(kMode), -1, 3);
    if (shape < kSoftClip || shape > kExponential)
        return;
    const float wet = Module::wet();
    const float dry = dryTerm(output, input, Module::dry());
    const float p1 = value(kDrive), p2 = value(kTone);
    // The 0.1 keeps drive above zero, as gain divides by it. A drive value of 0.5 gives 10.1, and
    // with level 1 the gain is 3.02 / 10.1 x 2, about 0.6.
    const float drive = 40.0f * p1 * p1 + 0.1f;
    const float gain = (0.2f * drive + 1.0f) / drive * (value(kLevel) + 1.0f);
    // A tone of 0.5 puts the filter at 700 Hz, so q is about 0.1 at 44.1 kHz.
    const float q = 2.0f * std::sin(kPi * (2200.0f * p2 * p2 + 150.0f) / sampleRate());
    const float o = 4.0f * (p1 + 0.5f);
    const float step = 0.1f * value(kQuantisation) + 0.0001f;

    // The channels run side by side: their filters' recursions overlap.
    const Shaper shaper{drive, gain, q, 1.0f - q - q * q, o, step};
    switch (shape) {
    case kSoftClip:
        run<kSoftClip>(shaper, output, input, channels, frames, wet, dry);
        break;
    case kHardClip:
        run<kHardClip>(shaper, output, input, channels, frames, wet, dry);
        break;
    default:
        // Both are divisors in the shaper: a drive value of -0.5 makes o zero, and a quantisation
        // of -0.001 or less leaves no positive step.
        if (o != 0.0f && step > 0.0f)
            run<kExponential>(shaper, output, input, channels, frames, wet, dry);
        break;
    }
}

template <int32_t Shape>
void Distortion::run(const Shaper& s, float** output, float** input, int32_t channels, int32_t frames, float wet,
                     float dry)
{
    // The coefficients in locals: the output stores could otherwise alias them.
    const Shaper k = s;
    auto shaped = [k](BandPass& f, float x) {
        if constexpr (Shape == kExponential) {
            // Rounds toward zero, so values smaller than one step become silence. With a step of
            // 0.0501 the limit 0.5 comes out as 9 steps, 0.4509. The filter state is not touched
            // here.
            return truncTowardZero(exponentialShape(x, k.o) / k.step) * k.step;
        } else {
            // low' = low + q band, high = D x - low' - band, band' = band + q high, with
            // band' gathered as band (1 - q - q^2) + q (D x) - q low so that the recursion's
            // path from one sample to the next is short.
            const float driven = k.drive * x + kDenormalGuard;
            const float b = f.band * k.bandKeep + k.q * driven - k.q * f.low;
            // Needs the band value from before this sample, so f.band is replaced last.
            f.low += k.q * f.band;
            f.band = b;
            // The soft curve peaks at 0.5 for b = 1 and falls again beyond it: b = 2 gives 0.4.
            return k.gain * (Shape == kSoftClip ? b / (b * b + 1.0f) : std::clamp(b, -1.0f, 1.0f));
        }
    };
    BandPass left = filters_[0], right = filters_[1];
    const float* inL = input[0];
    float* outL = output[0];
    if (channels == 2) {
        const float* inR = input[1];
        float* outR = output[1];
        for (int32_t i = 0; i < frames; ++i) {
            // Both inputs are read before either output is stored.
            const float l = inL[i], r = inR[i];
            outL[i] += wet * shaped(left, l) + dry * l;
            outR[i] += wet * shaped(right, r) + dry * r;
        }
    } else {
        for (int32_t i = 0; i < frames; ++i) {
            const float l = inL[i];
            outL[i] += wet * shaped(left, l) + dry * l;
        }
    }
    filters_[0] = left;
    filters_[1] = right;
}

} // namespace orvan
