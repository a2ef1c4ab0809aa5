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
constexpr float kSmoothingAt1Hz = 441.0f; // the parameters' smoothing is 0.01 a sample at 44.1 kHz
constexpr float kPi = std::numbers::pi_v<float>;

// The modulator for a phase: a sine squared toward a square by the shape, mixed in by d.
inline float modulator(float phase, float offset, float shape, float d)
{
    const float w = std::sin(kPi * (offset + phase));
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
    t.smoothing = kSmoothingAt1Hz / rate;
    for (int32_t c = 0; c < 2 && buffers[c]; ++c)
        run(channels_[c], buffers[c], frames, t, c == 0 ? 0.0f : parameter(kOffset));
}

void FrequencyShifter::run(Channel& c, float* io, int32_t frames, const Targets& t, float offsetTarget)
{
    c.phase = (c.phase + 1e-20f) - 1e-20f;
    if (!c.initialised) {
        c.initialised = true;
        c.increment = t.increment;
        c.depth = t.depth;
        c.offset = offsetTarget;
        c.shape = t.shape;
    }
    float* h = c.history;
    for (int32_t i = 0; i < frames; ++i) {
        h[3] = h[2];
        h[2] = h[1];
        h[1] = h[0];
        h[0] = io[i];
        const float midpoint = (-h[3] + 9.0f * h[2] + 9.0f * h[1] - h[0]) * (1.0f / 16.0f);

        c.onGain += t.onSmoothing * (t.on - c.onGain);
        const float d = c.onGain * c.depth;
        c.phase = advance(c.phase, c.increment);
        const float m1 = modulator(c.phase, c.offset, c.shape, d);
        c.phase = advance(c.phase, c.increment);
        const float m2 = modulator(c.phase, c.offset, c.shape, d);

        c.filter.process(midpoint * m1);
        io[i] = c.filter.process(h[1] * m2);

        c.depth += t.smoothing * (t.depth - c.depth);
        c.increment += t.smoothing * (t.increment - c.increment);
        c.offset += t.smoothing * (offsetTarget - c.offset);
        c.shape += t.smoothing * (t.shape - c.shape);
    }
}

} // namespace orvan
