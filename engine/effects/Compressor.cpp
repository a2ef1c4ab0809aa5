#include "engine/effects/Compressor.h"

#include "engine/effects/DynamicsMath.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-10f;
constexpr float kInputGuard = 1e-18f;
constexpr float kCornerRate = 44100.0f; // the corner values are coefficients at this rate

// Limits to 0..1 the way the engine limits its values: (|w| + 1 - |w - 1|) / 2.
float unitLimit(float w) { return 0.5f * (std::fabs(w) + 1.0f - std::fabs(w - 1.0f)); }

// The gain follower: compresses s with the gain of the previous sample, then moves the gain
// toward the level the compressed sample asks for.
struct Follower {
    float attack, release, k, floor;
    float step(float& g, float s) const
    {
        const float y = g * s;
        const float target = std::max(1.0f - k * std::fabs(y), floor);
        g = std::clamp(g + (target - g < 0.0f ? attack : release) * (target - g) + kDenormalGuard, 0.0f, 1.0f);
        return y;
    }
};

enum class Band { kFull, kAboveLow, kBelowHigh, kBetween };

} // namespace

Compressor::Compressor()
{
    setName("Compressor");
    setParameterCount(kParameterCount);
    for (int32_t i = 0; i < kParameterCount; ++i)
        Module::setParameter(i, kDefaults[i]);
    setDryWet(0.0f, 1.0f);
    reset();
    setActiveFlag(true);
}

void Compressor::reset()
{
    for (Channel& c : channels_)
        c = Channel{};
}

void Compressor::parameterChanged(int32_t index)
{
    const float p = value(index);
    float d = 0.0f;
    switch (index) {
    case kThreshold: d = unitThreshold(p); break;
    case kAttack:
    case kRelease: d = unitTime(p); break;
    case kGain: d = static_cast<float>(std::pow(10.0, static_cast<double>(p * 2.4f))); break;
    case kRatio: d = p * p; break;
    default: return; // the corners are read as they stand
    }
    derived_[index].store(d, std::memory_order_relaxed);
}

void Compressor::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!output || !input || frames <= 0)
        return;
    const float low = value(kLow);
    const float high = value(kHigh);
    if (!(high - low > 0.0f))
        return; // no band: the signal passes as it is

    const float rate = sampleRate();
    Follower f;
    f.attack = stepCoefficient(derived(kAttack), rate);
    f.release = stepCoefficient(derived(kRelease), rate);
    f.k = (1.0f + f.release / f.attack) / derived(kThreshold);
    f.floor = static_cast<float>(std::pow(10.0, kGainFloorExponent));
    const float r = derived(kRatio);
    const float dryShare = 1.0f - r;
    const float wetShare = r * derived(kGain);
    const float wl = unitLimit(low * kCornerRate / rate);
    const float wh = unitLimit(high * kCornerRate / rate);
    const Band band = low == 0.0f ? (high == 1.0f ? Band::kFull : Band::kBelowHigh)
                                  : (high == 1.0f ? Band::kAboveLow : Band::kBetween);

    for (int32_t c = 0; c < 2; ++c) {
        const float* in = input[c];
        float* out = output[c];
        if (!in || !out)
            continue;
        Channel s = channels_[c];
        switch (band) {
        case Band::kFull:
            for (int32_t i = 0; i < frames; ++i) {
                const float x = in[i];
                out[i] = dryShare * x + wetShare * f.step(s.gain, x);
            }
            break;
        case Band::kAboveLow:
            for (int32_t i = 0; i < frames; ++i) {
                const float v = in[i] + kInputGuard;
                s.low.step(v, wl);
                const float above = v - s.low.l;
                out[i] = s.low.l + dryShare * above + wetShare * f.step(s.gain, above);
            }
            break;
        case Band::kBelowHigh:
            for (int32_t i = 0; i < frames; ++i) {
                const float v = in[i] + kInputGuard;
                s.high.step(v, wh);
                const float below = s.high.l;
                out[i] = (v - below) + dryShare * below + wetShare * f.step(s.gain, below);
            }
            break;
        case Band::kBetween:
            for (int32_t i = 0; i < frames; ++i) {
                const float v = in[i] + kInputGuard;
                s.low.step(v, wl);
                s.high.step(s.low.h, wh);
                const float between = s.high.l;
                out[i] = (v - between) + dryShare * between + wetShare * f.step(s.gain, between);
            }
            break;
        }
        channels_[c] = s;
    }
}

} // namespace orvan
