#include "engine/effects/Degrader.h"

#include "engine/effects/InsertMix.h"
#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr uint32_t kNoiseSeeds[2] = {0x75432777u, 0x038B820Cu};
constexpr float kNoiseScale = 0.000015259022f; // 1 / 65535
constexpr int32_t kNoiseShift = 22;
constexpr float kReferenceRate = 44100.0f;

struct Defaults {
    Degrader::Parameter index;
    float value;
};
constexpr Defaults kDefaults[] = {
    {Degrader::kMode, 0.0f},
    {Degrader::kBitDepth, 0.16666667f},
    {Degrader::kRate, 0.25f},
    {Degrader::kClip, 0.3f},
    {Degrader::kSmoothing, 1.0f},
};

// g_i scales before the truncation and h_i = 1 / g_i back; indexes 0..9 keep h = 1, so the
// coarsest settings truncate small signals to nothing.
struct QuantiserTable {
    float g[Degrader::kQuantiserSteps];
    float h[Degrader::kQuantiserSteps];
    QuantiserTable()
    {
        for (int32_t i = 0; i < Degrader::kQuantiserSteps; ++i) {
            g[i] = static_cast<float>(std::pow(2.0, 0.1 * i) / 2.0);
            h[i] = i > 9 ? 1.0f / g[i] : 1.0f;
        }
    }
};

const QuantiserTable& quantiserTable()
{
    static const QuantiserTable table;
    return table;
}

// The noise's top ten bits as a signed value, so it adds no offset.
inline float noiseSample(uint32_t state)
{
    return static_cast<float>(static_cast<int32_t>(state) >> kNoiseShift) * kNoiseScale;
}

} // namespace

Degrader::Degrader()
{
    setName("degrader");
    setParameterCount(kParameterCount);
    setMix(1.0f);
    for (const Defaults& d : kDefaults)
        Module::setParameter(d.index, d.value);
    quantiserTable();
    for (int32_t c = 0; c < 2; ++c)
        channels_[c].noise = kNoiseSeeds[c];
    setActiveFlag(true);
}

void Degrader::reset()
{
    for (Channel& c : channels_) {
        const uint32_t noise = c.noise;
        c = Channel{};
        c.noise = noise;
    }
}

void Degrader::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < kParameterCount)
        Module::setParameter(index, value);
}

void Degrader::process(float** output, float** input, int32_t frames, int32_t)
{
    const int32_t channels = insertChannels(output, input);
    if (channels == 0 || frames <= 0 || !(sampleRate() > 0.0f))
        return;
    const float wet = Module::wet();
    const float dry = dryTerm(output, input, Module::dry());
    switch (truncToRange(value(kMode), -1, 2)) {
    case 0:
        for (int32_t c = 0; c < channels; ++c)
            crush(channels_[c], input[c], output[c], frames, wet, dry);
        break;
    case 1:
        for (int32_t c = 0; c < channels; ++c)
            saturate(channels_[c], input[c], output[c], frames, wet, dry);
        break;
    default:
        break;
    }
}

void Degrader::crush(Channel& ch, const float* in, float* out, int32_t frames, float wet, float dry)
{
    const float rate = sampleRate();
    const float p2 = value(kRate);
    const float hold = p2 >= 0.99f ? rate : std::max(kReferenceRate * p2, kLowestHoldRate);
    const int32_t f = truncToRange(240.99f * value(kBitDepth), 0, kQuantiserSteps - 1);
    const float smoothing = clampToRange(kReferenceRate / rate * value(kSmoothing), 0.0f, 1.0f);
    const float clip = value(kClip);
    const float g = quantiserTable().g[f];
    const float h = quantiserTable().h[f];
    const bool quantise = f < kQuantiserSteps - 1;
    const bool smooth = smoothing <= 0.99f;

    float phase = ch.phase, held = ch.held, a = ch.a, b = ch.b;
    for (int32_t i = 0; i < frames; ++i) {
        const float x = in[i];
        phase -= hold;
        if (phase <= 0.0f) {
            phase += rate;
            held = x + kDenormalGuard;
        }
        float y = held;
        if (quantise)
            y = h * std::trunc(g * y);
        if (clip != 0.0f)
            y = y * (1.0f - clip) + clip * std::clamp(64.0f * y, -0.125f, 0.125f);
        if (smooth) {
            a += smoothing * (y - a) + kDenormalGuard;
            b += smoothing * (a - b) + kDenormalGuard;
            y = b;
        }
        out[i] += wet * y + dry * x;
    }
    ch.phase = phase;
    ch.held = held;
    ch.a = a;
    ch.b = b;
}

void Degrader::saturate(Channel& ch, const float* in, float* out, int32_t frames, float wet, float dry)
{
    const float rate = sampleRate();
    const float f = std::min((8000.0f * value(kRate) + 10000.0f) / rate, 1.0f);
    const float g = std::min(22050.0f / rate, 1.0f);

    float low = ch.low, band = ch.band, envelope = ch.envelope;
    uint32_t noise = ch.noise;
    for (int32_t i = 0; i < frames; ++i) {
        const float x = in[i];
        low += f * band + kDenormalGuard;
        noise = noise * 1664525u + 1013904223u;
        const float high = 2.0f * x - low - band;
        band += f * high + kDenormalGuard;
        const float u = 0.7f * low / (low * low + 1.0f);
        envelope = g * std::fabs(u) + (1.0f - g) * envelope + kDenormalGuard;
        out[i] += wet * (u + noiseSample(noise) * envelope) + dry * x;
    }
    ch.low = low;
    ch.band = band;
    ch.envelope = envelope;
    ch.noise = noise;
}

} // namespace orvan
