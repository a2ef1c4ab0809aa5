/*
 * Weights the sum and difference of two channels to narrow or widen them, over the full signal or
 * one band. Each block reads the parameters once, derives the two weights and the split
 * coefficients, picks a band layout and then runs sample by sample. The splits keep their state
 * from block to block until reset clears it.
 */
#include "engine/effects/StereoEnhancer.h"

#include "engine/effects/InsertMix.h"
#include "engine/effects/UnitMath.h"

#include <cmath>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kReferenceRate = 44100.0f;
constexpr float kFullBand = 0.999f;  // edges this far apart widen the whole signal
constexpr float kBottomEdge = 0.001f; // a low edge at or below this widens from 0 Hz

struct Defaults {
    StereoEnhancer::Parameter index;
    float value;
};
constexpr Defaults kDefaults[] = {
    {StereoEnhancer::kWidth, 0.75f},
    {StereoEnhancer::kGain, 0.5f},
    {StereoEnhancer::kLowEdge, 0.0f},
    {StereoEnhancer::kHighEdge, 1.0f},
};

// With gain 0.5 and width 0.75 the weights are about 0.383 and 0.924. Width 0 puts the bare sum in
// both channels, width 1 the bare difference, with opposite signs.
struct Widener {
    float sum, difference;
    void apply(float l, float r, float& outL, float& outR) const
    {
        const float s = sum * (l + r), d = difference * (l - r);
        outL = s + d;
        outR = s - d;
    }
};

enum class Band { kFull, kAboveLow, kBelowHigh, kBetween };

} // namespace

// A state-variable filter whose band state has its sign inverted, hence the subtractions. band
// takes the high left by the previous tick, so the order of the updates matters. The tiny constant
// keeps the state out of denormals when the input falls silent.
float StereoEnhancer::Split::tick(float x, float k)
{
    band -= k * high;
    low -= k * band;
    high = band + x - low + kDenormalGuard;
    return low;
}

StereoEnhancer::StereoEnhancer()
{
    setName("stenhancer");
    setParameterCount(kParameterCount);
    for (const Defaults& d : kDefaults)
        Module::setParameter(d.index, d.value);
    setActiveFlag(true);
}

void StereoEnhancer::reset()
{
    for (auto& edge : splits_)
        for (Split& s : edge)
            s = Split{};
}

void StereoEnhancer::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < kParameterCount)
        Module::setParameter(index, value);
}

void StereoEnhancer::process(float** output, float** input, int32_t frames, int32_t)
{
    if (insertChannels(output, input) < 2 || frames <= 0 || !(sampleRate() > 0.0f))
        return;
    const float lowEdge = value(kLowEdge), highEdge = value(kHighEdge);
    // Equal, crossed or NaN edges leave no band, and nothing is written here.
    if (!(highEdge - lowEdge > 0.0f))
        return;
    const float a = value(kWidth) * kHalfPi;
    const float gain = 2.0f * value(kGain);
    const Widener w{gain * std::cos(a), gain * std::sin(a)};
    // Keeps an edge near the same frequency at other rates: 0.5 gives k 0.5 at 44100 Hz and 0.25
    // at 88200 Hz.
    const float ratio = kReferenceRate / sampleRate();
    const float k1 = clampToRange(ratio * lowEdge, 0.0f, 1.0f);
    const float k2 = clampToRange(ratio * highEdge, 0.0f, 1.0f);
    // The tests depend on their order: edges 0.3 and 1 give kAboveLow, 0 and 0.5 kBelowHigh, 0.2
    // and 0.6 kBetween.
    const Band band = highEdge - lowEdge >= kFullBand ? Band::kFull
        : lowEdge > 0.0f && highEdge >= kFullBand    ? Band::kAboveLow
        : lowEdge <= kBottomEdge                     ? Band::kBelowHigh
                                                     : Band::kBetween;

    const float* inL = input[0];
    const float* inR = input[1];
    float* outL = output[0];
    float* outR = output[1];
    Split(&low)[2] = splits_[0];
    Split(&high)[2] = splits_[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float l = inL[i], r = inR[i];
        float wl, wr;
        switch (band) {
        case Band::kFull:
            w.apply(l, r, outL[i], outR[i]);
            break;
        case Band::kAboveLow: {
            const float bl = low[0].tick(l, k1), br = low[1].tick(r, k1);
            w.apply(l - bl, r - br, wl, wr);
            outL[i] = wl + bl;
            outR[i] = wr + br;
            break;
        }
        case Band::kBelowHigh: {
            const float bl = high[0].tick(l, k2), br = high[1].tick(r, k2);
            w.apply(bl, br, wl, wr);
            outL[i] = wl + (l - bl);
            outR[i] = wr + (r - br);
            break;
        }
        case Band::kBetween: {
            const float bl = low[0].tick(l, k1), br = low[1].tick(r, k1);
            const float al = high[0].tick(l, k2), ar = high[1].tick(r, k2);
            // Both splits take the raw input, so the difference of their low parts is the band;
            // what lies below and above it is added back unweighted.
            w.apply(al - bl, ar - br, wl, wr);
            outL[i] = wl + bl + (l - al);
            outR[i] = wr + br + (r - ar);
            break;
        }
        }
    }
}

} // namespace orvan
