#include "engine/effects/Limiter.h"

#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

constexpr float kTimeScaleMs = 100.0f; // a time value v is a time constant of 100 v ms
constexpr int32_t kMaxLookAhead = 1 << 30;

// exp(-1 / (time constant in samples)); 0 (instant) for no time.
float smoothingCoefficient(float v, float rate)
{
    const float samples = kTimeScaleMs * v * rate * 0.001f;
    return samples > 0.0f ? std::exp(-1.0f / samples) : 0.0f;
}

} // namespace

Limiter::Limiter()
{
    setName("limiter");
    setParameterCount(kParameterCount);
    setParameter(kCeiling, 0.9f);
    setParameter(kAttack, 0.01f);
    setParameter(kRelease, 0.01f);
    reset();
}

void Limiter::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    Module::setParameter(index, value);
    if (index == kAttack)
        updateAttack();
    else if (index == kRelease)
        updateRelease();
}

bool Limiter::setSampleRate(float rate)
{
    if (rate != sampleRate()) {
        Module::setSampleRate(rate);
        setActiveFlag(true);
        updateAttack();
        updateRelease();
    }
    return true;
}

void Limiter::updateAttack()
{
    const float v = value(kAttack);
    attackCoefficient_.store(smoothingCoefficient(v, sampleRate()), std::memory_order_relaxed);
    lookAhead_.store(truncToRange(kTimeScaleMs * v * sampleRate() * 0.001f, 0, kMaxLookAhead),
        std::memory_order_relaxed);
}

void Limiter::updateRelease()
{
    releaseCoefficient_.store(smoothingCoefficient(value(kRelease), sampleRate()), std::memory_order_relaxed);
}

void Limiter::reset()
{
    const float ceiling = clampToRange(value(kCeiling), 0.0f, 1e30f);
    heldPeak_ = envelope_ = ceiling;
    counter_ = 0;
    write_ = 0;
    for (auto& ring : ring_)
        std::fill(std::begin(ring), std::end(ring), 0.0f);
}

void Limiter::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!isActive() || frames <= 0 || !output || !input || !output[0] || !input[0])
        return;
    const bool stereo = input[1] && output[1];
    const float ceiling = clampToRange(value(kCeiling), 0.0f, 1e30f);
    const float attack = attackCoefficient_.load(std::memory_order_relaxed);
    const float release = releaseCoefficient_.load(std::memory_order_relaxed);
    const int32_t lookAhead = lookAhead_.load(std::memory_order_relaxed);
    const int32_t readOffset = kRingSize - lookAhead % kRingSize; // never negative
    const float* inL = input[0];
    const float* inR = stereo ? input[1] : nullptr;
    float* outL = output[0];
    float* outR = stereo ? output[1] : nullptr;

    for (int32_t i = 0; i < frames; ++i) {
        const float l = inL[i];
        const float r = stereo ? inR[i] : 0.0f;
        const float level = std::max({std::fabs(l), std::fabs(r), ceiling});
        if (++counter_ >= lookAhead || level > heldPeak_) {
            heldPeak_ = level;
            counter_ = 0;
        }
        envelope_ = heldPeak_ + (envelope_ - heldPeak_) * (envelope_ < heldPeak_ ? attack : release);

        const int32_t read = (write_ + readOffset) & (kRingSize - 1);
        const float dl = ring_[0][read];
        const float dr = ring_[1][read];
        ring_[0][write_] = l;
        ring_[1][write_] = r;
        write_ = (write_ + 1) & (kRingSize - 1);

        // The envelope trails a sudden peak by about one time constant, which is the whole
        // look-ahead; bounding by the delayed samples themselves keeps them under the ceiling
        // (the final clamp only trims the rounding of ceiling / |sample| x sample).
        const float bound = std::max({envelope_, std::fabs(dl), std::fabs(dr)});
        const float gain = bound > 0.0f ? ceiling / bound : 0.0f;
        outL[i] = std::clamp(gain * dl, -ceiling, ceiling);
        if (stereo)
            outR[i] = std::clamp(gain * dr, -ceiling, ceiling);
    }
}

} // namespace orvan
