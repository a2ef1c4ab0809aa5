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

} // namespace

// What a block needs: the follower, the corner coefficients and the two shares of the output.
struct Compressor::Block {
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

    Follower follower;
    float wl, wh;
    float dryShare, wetShare; // 1 - r, r x make-up gain
};

// One sample of a channel: the band is compressed, the rest of the signal passes.
template <Compressor::Band B>
[[gnu::always_inline]] inline float Compressor::compress(Channel& s, float x, const Block& b)
{
    if constexpr (B == Band::kFull) {
        return b.dryShare * x + b.wetShare * b.follower.step(s.gain, x);
    } else if constexpr (B == Band::kAboveLow) {
        const float v = x + kInputGuard;
        s.low.step(v, b.wl);
        const float above = v - s.low.l;
        return s.low.l + b.dryShare * above + b.wetShare * b.follower.step(s.gain, above);
    } else {
        const float v = x + kInputGuard;
        if constexpr (B == Band::kBelowHigh) {
            s.high.step(v, b.wh);
        } else {
            s.low.step(v, b.wl);
            s.high.step(s.low.h, b.wh);
        }
        const float band = s.high.l;
        return (v - band) + b.dryShare * band + b.wetShare * b.follower.step(s.gain, band);
    }
}

// Both channels in one loop, so that their followers' chains overlap.
template <Compressor::Band B>
void Compressor::run(float** output, float** input, int32_t frames, const Block& b)
{
    const bool left = input[0] && output[0], right = input[1] && output[1];
    Channel l = channels_[0], r = channels_[1];
    if (left && right) {
        for (int32_t i = 0; i < frames; ++i) {
            const float x = input[0][i], y = input[1][i];
            output[0][i] = compress<B>(l, x, b);
            output[1][i] = compress<B>(r, y, b);
        }
    } else if (left || right) {
        const int32_t c = left ? 0 : 1;
        Channel& s = left ? l : r;
        for (int32_t i = 0; i < frames; ++i)
            output[c][i] = compress<B>(s, input[c][i], b);
    }
    channels_[0] = l;
    channels_[1] = r;
}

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
    Block b;
    Block::Follower& f = b.follower;
    f.attack = stepCoefficient(derived(kAttack), rate);
    f.release = stepCoefficient(derived(kRelease), rate);
    f.k = (1.0f + f.release / f.attack) / derived(kThreshold);
    f.floor = static_cast<float>(std::pow(10.0, kGainFloorExponent));
    const float r = derived(kRatio);
    b.dryShare = 1.0f - r;
    b.wetShare = r * derived(kGain);
    b.wl = unitLimit(low * kCornerRate / rate);
    b.wh = unitLimit(high * kCornerRate / rate);
    if (low == 0.0f)
        high == 1.0f ? run<Band::kFull>(output, input, frames, b) : run<Band::kBelowHigh>(output, input, frames, b);
    else
        high == 1.0f ? run<Band::kAboveLow>(output, input, frames, b) : run<Band::kBetween>(output, input, frames, b);
}

} // namespace orvan
