/*
 * Mutes or lowers each channel while its level is under a threshold. parameterChanged() converts
 * raw parameters into the atomics in derived_, and process() reads those once per block. Per
 * sample, a peak follower and a hold decide whether the gate is open, and that decision steers a
 * gain ramp applied to the input. The two channels are gated independently.
 */
#include "engine/effects/Gate.h"

#include "engine/effects/DynamicsMath.h"

#include <cmath>

namespace orvan {

namespace {
constexpr float kDenormalGuard = 1e-10f;
// A jump from 0 to 1 is followed as 0.5, 0.75, 0.875, while a fall takes about 693 samples to
// halve.
constexpr float kFollowerRise = 0.5f;   // the peak follower's share of a rise per sample
constexpr float kFollowerFall = 0.001f; // and of a fall
// stepCoefficient() covers 99% of a step in its time, so a hold starting at 1 reaches this value
// when the hold time is over.
constexpr float kHoldEnd = 0.01f;       // the hold keeps the gate open while above this
} // namespace

Gate::Gate()
{
    setName("Gate");
    setParameterCount(kParameterCount);
    for (int32_t i = 0; i < kParameterCount; ++i)
        Module::setParameter(i, kDefaults[i]);
    setDryWet(0.0f, 1.0f);
    reset();
    setActiveFlag(true);
}

void Gate::reset()
{
    for (Channel& c : channels_)
        c = Channel{};
}

void Gate::parameterChanged(int32_t index)
{
    const float p = value(index);
    float d = 0.0f;
    switch (index) {
    case kOn:
    case kOff: d = unitThreshold(p); break;
    case kHold:
    case kAttack:
    case kRelease: d = unitTime(p); break;
    // Zero is a special case that closes fully; just above it the curve starts near 0.001 and
    // rises to 1.
    case kFloor: d = p == 0.0f ? 0.0f : static_cast<float>(std::pow(10.0, static_cast<double>((1.0f - p) * -3.0f))); break;
    case kInvert: d = p > 0.5f ? 1.0f : 0.0f; break;
    case kGain: d = static_cast<float>(std::pow(10.0, static_cast<double>(p * 1.2f))); break;
    default: return;
    }
    derived_[index].store(d, std::memory_order_relaxed);
}

void Gate::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!output || !input || frames <= 0)
        return;
    const float rate = sampleRate();
    const float attack = stepCoefficient(derived(kAttack), rate);
    const float release = stepCoefficient(derived(kRelease), rate);
    const float holdDecay = stepCoefficient(derived(kHold), rate);
    const float opening = derived(kOn);
    // The off value is a share of the opening threshold: the defaults give 0.331 x 0.575, about
    // 0.19.
    const float closing = opening * derived(kOff);
    // Keeps the ramp's target above zero, so a closed gate does not decay into denormals.
    const float floor = derived(kFloor) + kDenormalGuard;
    const bool invert = derived(kInvert) != 0.0f;
    const float gain = derived(kGain);

    for (int32_t c = 0; c < 2; ++c) {
        const float* in = input[c];
        float* out = output[c];
        if (!in || !out)
            continue;
        Channel s = channels_[c];
        for (int32_t i = 0; i < frames; ++i) {
            const float x = in[i];
            const float d = std::fabs(x) - s.envelope;
            s.envelope += d * (d > 0.0f ? kFollowerRise : kFollowerFall) + kDenormalGuard;
            s.hold -= s.hold * holdDecay + kDenormalGuard;

            // Uses the previous sample's state, so a level between the two thresholds leaves the
            // gate as it is.
            const float threshold = s.open > 0.0f ? closing : opening;
            const float open = s.envelope - threshold > 0.0f || s.hold > kHoldEnd ? 1.0f : 0.0f;
            // Only the change from closed to open restarts the hold, so its time counts from the
            // opening.
            if (open == 1.0f && s.open == 0.0f)
                s.hold = 1.0f;
            s.open = open;

            // Inverting swaps which state passes sound; detection and hold are unaffected.
            const bool passing = (invert ? 1.0f - open : open) > 0.0f;
            const float target = passing ? 1.0f : floor;
            s.level += (passing ? attack : release) * (target - s.level);
            out[i] = x * s.level * gain;
        }
        channels_[c] = s;
    }
}

} // namespace orvan
