#include "engine/effects/FrequencyShifter.h"

#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvan {

namespace {

// The semitone ratio at double precision, from the single-precision twelfth.
const double kSemitone = std::pow(2.0, static_cast<double>(1.0f / 12.0f));
constexpr float kOnThreshold = 0.01f; // the oscillator runs above this frequency value
constexpr double kOnFallPerSecond = 1.0 / 256.0;
constexpr float kSmoothingRate = 441.0f; // per second: the parameters glide by 0.01 a sample at 44.1 kHz
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kOffsetLimit = 4.0f; // half cycles; beyond it only repeats

// sin(pi x) to single precision: x folded onto -0.5..0.5 with the sign kept, then the odd
// Taylor series to x^13 (its first omitted term is below 1e-8 there).
inline float sinPi(float x)
{
    const float r = x - 2.0f * static_cast<float>(static_cast<int32_t>(x * 0.5f + std::copysign(0.5f, x))); // -1..1
    const float a = 0.5f - std::fabs(std::fabs(r) - 0.5f); // sin(pi a) = |sin(pi r)|, a in 0..0.5
    const float t = kPi * a;
    const float t2 = t * t;
    const float p = 1.0f + t2 * (-1.0f / 6 + t2 * (1.0f / 120 + t2 * (-1.0f / 5040 + t2 * (1.0f / 362880 +
                    t2 * (-1.0f / 39916800 + t2 * (1.0f / 6227020800.0f))))));
    return std::copysign(t * p, r);
}

// The modulator for a phase: a sine squared toward a square by the shape, mixed in by d.
inline float modulator(float phase, float offset, float shape, float d)
{
    const float w = sinPi(offset + phase);
    const float shaped = w * (shape + 1.0f) / (shape + std::fabs(w));
    return (1.0f - d) + d * shaped;
}

inline float advance(float phase, float increment)
{
    phase += increment;
    return phase >= 1.0f ? phase - 2.0f : phase;
}

} // namespace

struct FrequencyShifter::Targets {
    float increment, on, depth, shape;
    float onSmoothing, smoothing;
};

double FrequencyShifter::oscillatorFrequency(float p)
{
    return 2.0 * std::pow(kSemitone, static_cast<double>(kSemitones * p));
}

FrequencyShifter::FrequencyShifter()
{
    setName("freqshifter");
    for (int32_t i = 0; i < kParameterCount; ++i)
        parameters_[i].store(kDefaults[i], std::memory_order_relaxed);
    reset();
    setActiveFlag(true);
}

void FrequencyShifter::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < kParameterCount)
        parameters_[index].store(value, std::memory_order_relaxed);
}

void FrequencyShifter::reset()
{
    for (Channel& c : channels_) {
        std::fill(std::begin(c.history), std::end(c.history), 0.0f);
        c.phase = 0.0f;
        c.onGain = 0.0f;
        c.initialised = false;
    }
}

void FrequencyShifter::begin(Channel& c, const Targets& t, float offsetTarget)
{
    c.phase = (c.phase + 1e-20f) - 1e-20f;
    if (!c.initialised) {
        c.initialised = true;
        c.increment = t.increment;
        c.depth = t.depth;
        c.offset = offsetTarget;
        c.shape = t.shape;
    }
}

// One input sample: the midpoint before it and the sample itself are modulated at the doubled
// rate and filtered back down; the output trails the input by a sample before the filter.
[[gnu::always_inline]] inline float FrequencyShifter::step(Channel& c, float x, const Targets& t, float offsetTarget)
{
    float* h = c.history;
    h[3] = h[2];
    h[2] = h[1];
    h[1] = h[0];
    h[0] = x;
    const float midpoint = (-h[3] + 9.0f * h[2] + 9.0f * h[1] - h[0]) * (1.0f / 16.0f);

    c.onGain += t.onSmoothing * (t.on - c.onGain);
    const float d = c.onGain * c.depth;
    c.phase = advance(c.phase, c.increment);
    const float m1 = modulator(c.phase, c.offset, c.shape, d);
    c.phase = advance(c.phase, c.increment);
    const float m2 = modulator(c.phase, c.offset, c.shape, d);
    const float out = c.filter.process(midpoint * m1, h[1] * m2);

    c.depth += t.smoothing * (t.depth - c.depth);
    c.increment += t.smoothing * (t.increment - c.increment);
    c.offset += t.smoothing * (offsetTarget - c.offset);
    c.shape += t.smoothing * (t.shape - c.shape);
    return out;
}

void FrequencyShifter::process(float** buffers, float**, int32_t frames, int32_t)
{
    if (!buffers || frames <= 0)
        return;
    const float rate = sampleRate();
    const float frequency = parameter(kFrequency);
    Targets t;
    t.increment = std::min(static_cast<float>(oscillatorFrequency(frequency) / rate), 1.0f);
    t.on = frequency > kOnThreshold ? 1.0f : 0.0f;
    t.depth = parameter(kDepth);
    t.shape = 100.0f - 99.0f * std::pow(clampToRange(parameter(kShape), 0.0f, 1.0f), 0.01f);
    t.onSmoothing = static_cast<float>(1.0 - std::pow(kOnFallPerSecond, 1.0 / rate));
    t.smoothing = kSmoothingRate / rate;
    const float offsets[2] = {0.0f, clampToRange(parameter(kOffset), -kOffsetLimit, kOffsetLimit)};
    // Left then right, up to the first null channel; two channels run in one loop.
    const int32_t channels = !buffers[0] ? 0 : !buffers[1] ? 1 : 2;
    for (int32_t c = 0; c < channels; ++c)
        begin(channels_[c], t, offsets[c]);
    if (channels == 2) {
        float* l = buffers[0];
        float* r = buffers[1];
        for (int32_t i = 0; i < frames; ++i) {
            l[i] = step(channels_[0], l[i], t, offsets[0]);
            r[i] = step(channels_[1], r[i], t, offsets[1]);
        }
    } else if (channels == 1) {
        for (int32_t i = 0; i < frames; ++i)
            buffers[0][i] = step(channels_[0], buffers[0][i], t, offsets[0]);
    }
}

} // namespace orvan
