/*
 * Degrades a mono or stereo signal in one of two ways and adds the result to the output beside the
 * dry share. process() hands the whole block to crush() or saturate(), which derive their
 * coefficients from the parameters on each call, so setting a parameter needs no further step.
 * Filter states, held samples, noise generators and the shared hold phase live in the object and
 * carry over from block to block; reset() clears them except for the noise.
 */
#include "engine/effects/Degrader.h"

#include "engine/effects/InsertMix.h"
#include "engine/effects/UnitMath.h"
#include "engine/core/Lanes.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr uint32_t kNoiseSeeds[2] = {0x75432777u, 0x038B820Cu};
constexpr float kNoiseScale = 0.000015259022f; // 1 / 65535
constexpr int32_t kNoiseShift = 22;
constexpr float kReferenceRate = 44100.0f;
constexpr float kClipCeiling = 0.125f;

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
            // g[0] is 0.5, g[10] is 1, g[20] is 2 and g[240] is 2^23. At index 20 the levels are
            // 0.5 apart: 0.7 becomes trunc(1.4) * 0.5 = 0.5.
            g[i] = static_cast<float>(std::pow(2.0, 0.1 * i) / 2.0);
            h[i] = i > 9 ? 1.0f / g[i] : 1.0f;
        }
    }
};

const QuantiserTable& quantiserTable()
{
    // Built on the first call, which the constructor makes, so the std::pow loop does not run
    // inside process().
    static const QuantiserTable table;
    return table;
}

// The noise's top ten bits as a signed value, so it adds no offset.
inline float noiseSample(uint32_t state)
{
    return static_cast<float>(static_cast<int32_t>(state) >> kNoiseShift) * kNoiseScale;
}

// trunc(x) lane by lane; floats of 2^23 and more (and NaN) are kept as they are.
inline Sse2Lanes wholeParts(Sse2Lanes x)
{
    // Clearing the sign bit gives |x|. The comparison below is false for NaN and for values the
    // integer conversion could overflow on, so the mask then picks the original lane; floats from
    // 2^23 up have no fraction to lose.
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x.v);
    const __m128 small = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(x.v));
    return {_mm_or_ps(_mm_and_ps(small, whole), _mm_andnot_ps(small, x.v))};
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
        // A fresh Channel has noise 0, which would give both channels the same noise from then on,
        // so each generator's state is carried across.
        const uint32_t noise = c.noise;
        c = Channel{};
        c.noise = noise;
    }
    // From a phase of 0 the next frame drops below zero at once, so it takes a new sample instead
    // of repeating the cleared hold.
    holdPhase_ = 0.0f;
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
    // The limits -1 and 2 both lie outside the modes, so such results end in the default case and
    // add nothing.
    switch (truncToRange(value(kMode), -1, 2)) {
    case 0:
        crush(output, input, channels, frames, wet, dry);
        break;
    case 1:
        saturate(output, input, channels, frames, wet, dry);
        break;
    default:
        break;
    }
}

// In pieces of kChunk frames: the hold runs first for both channels (they hold at the same
// instants), then the quantiser and clipper four samples at a time, the smoothing, and the
// mix. A clip amount of 0 leaves y as it is.
template <bool Quantise, bool Smooth>
void Degrader::crushBlock(const Crusher& k, float** output, float** input, bool stereo, int32_t frames, float wet,
                          float dry)
{
    constexpr int32_t kChunk = 64;
    using Lanes = Sse2Lanes;
    alignas(16) float held[2][kChunk];
    const int32_t channels = stereo ? 2 : 1;
    const Lanes g = Lanes::splat(k.g), h = Lanes::splat(k.h), keep = Lanes::splat(1.0f - k.clip);
    const Lanes clip = Lanes::splat(k.clip), ceiling = Lanes::splat(kClipCeiling);
    const Lanes floor = Lanes::splat(-kClipCeiling), drive = Lanes::splat(64.0f);
    const Lanes wetLanes = Lanes::splat(wet), dryLanes = Lanes::splat(dry);
    auto shapeScalar = [&k](float y) {
        if constexpr (Quantise)
            y = k.h * truncTowardZero(k.g * y);
        // The clip term reaches its ceiling once |y| is 0.125 / 64, about 0.002. With a clip
        // amount of 0.3, y = 0.5 gives 0.5 * 0.7 + 0.3 * 0.125 = 0.3875.
        return y * (1.0f - k.clip) + k.clip * std::min(kClipCeiling, std::max(-kClipCeiling, 64.0f * y));
    };

    for (int32_t start = 0; start < frames; start += kChunk) {
        const int32_t n = std::min(kChunk, frames - start);
        const float* inL = input[0] + start;
        // In mono the right side reads the left input so that the loop needs no test; its held
        // value is dropped afterwards.
        const float* inR = stereo ? input[1] + start : inL;
        float phase = holdPhase_, heldL = channels_[0].held, heldR = channels_[1].held;
        for (int32_t i = 0; i < n; ++i) {
            // A branch, not a blend: the holds come in a steady pattern that prediction
            // follows, and the phase's recursion stays one subtraction long.
            phase -= k.hold;
            // At 44100 Hz with a hold rate of 11025, a phase starting at 0 runs 33075, 22050,
            // 11025, then 0, which triggers again: frames 0, 3, 7, 11 and so on are taken. When
            // the hold rate equals the sample rate, each frame is.
            if (phase <= 0.0f) {
                phase += k.rate;
                heldL = inL[i] + kDenormalGuard;
                heldR = inR[i] + kDenormalGuard;
            }
            held[0][i] = heldL;
            held[1][i] = heldR;
        }
        holdPhase_ = phase;
        channels_[0].held = heldL;
        if (stereo)
            channels_[1].held = heldR;

        for (int32_t c = 0; c < channels; ++c) {
            float* y = held[c];
            int32_t i = 0;
            for (; i + 4 <= n; i += 4) {
                Lanes v = Lanes::load(y + i);
                if constexpr (Quantise)
                    v = h * wholeParts(g * v);
                v = v * keep + clip * Lanes::min(Lanes::max(drive * v, floor), ceiling);
                v.store(y + i);
            }
            for (; i < n; ++i)
                y[i] = shapeScalar(y[i]);
            if constexpr (Smooth) {
                float a = channels_[c].a, b = channels_[c].b;
                for (i = 0; i < n; ++i) {
                    a += k.smoothing * (y[i] - a) + kDenormalGuard;
                    b += k.smoothing * (a - b) + kDenormalGuard;
                    y[i] = b;
                }
                channels_[c].a = a;
                channels_[c].b = b;
            }
            const float* in = input[c] + start;
            float* out = output[c] + start;
            // Each group is loaded from both buffers before it is stored, so a channel may be
            // processed in place.
            for (i = 0; i + 4 <= n; i += 4)
                (Lanes::load(out + i) + wetLanes * Lanes::load(y + i) + dryLanes * Lanes::load(in + i)).store(out + i);
            for (; i < n; ++i)
                out[i] += wet * y[i] + dry * in[i];
        }
    }
}

void Degrader::crush(float** output, float** input, int32_t channels, int32_t frames, float wet, float dry)
{
    const float rate = sampleRate();
    const float p2 = value(kRate);
    // The default of about 0.1667 gives index 40: g = 8, h = 1/8, so 0.3 becomes trunc(2.4) / 8 =
    // 0.25. Only a value close to 1 reaches index 240, where the quantiser is left out.
    const int32_t f = truncToRange(240.99f * value(kBitDepth), 0, kQuantiserSteps - 1);
    // Scaled by the rate so that the filter's speed in seconds stays roughly the same: a setting
    // of 1 gives 1 at 44100 Hz, where smoothing is skipped, but 0.5 at 88200 Hz, where it runs.
    const float smoothing = clampToRange(kReferenceRate / rate * value(kSmoothing), 0.0f, 1.0f);
    const Crusher k{p2 >= 0.99f ? rate : std::max(kReferenceRate * p2, kLowestHoldRate), rate,
                    quantiserTable().g[f], quantiserTable().h[f], value(kClip), smoothing};
    const bool quantise = f < kQuantiserSteps - 1;
    const bool smooth = smoothing <= 0.99f;
    const bool stereo = channels == 2;
    if (quantise && smooth)
        crushBlock<true, true>(k, output, input, stereo, frames, wet, dry);
    else if (quantise)
        crushBlock<true, false>(k, output, input, stereo, frames, wet, dry);
    else if (smooth)
        crushBlock<false, true>(k, output, input, stereo, frames, wet, dry);
    else
        crushBlock<false, false>(k, output, input, stereo, frames, wet, dry);
}

void Degrader::saturate(float** output, float** input, int32_t channels, int32_t frames, float wet, float dry)
{
    const float rate = sampleRate();
    // With the rate control between 0 and 1 this runs from about 0.23 to 0.41 at 44100 Hz; the cap
    // of 1 matters at low sample rates.
    const float f = std::min((8000.0f * value(kRate) + 10000.0f) / rate, 1.0f);
    const float g = std::min(22050.0f / rate, 1.0f);

    auto step = [&](Channel& c, float x) {
        c.low += f * c.band + kDenormalGuard;
        c.noise = c.noise * 1664525u + 1013904223u;
        const float high = 2.0f * x - c.low - c.band;
        c.band += f * high + kDenormalGuard;
        // Peaks at 0.35 for low = 1 and folds back beyond it: low = 3 gives 0.21.
        const float u = 0.7f * c.low / (c.low * c.low + 1.0f);
        c.envelope = g * std::fabs(u) + (1.0f - g) * c.envelope + kDenormalGuard;
        return u + noiseSample(c.noise) * c.envelope;
    };
    Channel left = channels_[0], right = channels_[1];
    const bool stereo = channels == 2;
    for (int32_t i = 0; i < frames; ++i) {
        const float l = input[0][i];
        output[0][i] += wet * step(left, l) + dry * l;
        if (stereo) {
            const float r = input[1][i];
            output[1][i] += wet * step(right, r) + dry * r;
        }
    }
    channels_[0] = left;
    if (stereo)
        channels_[1] = right;
}

} // namespace orvan
