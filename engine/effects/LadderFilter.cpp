/*
 * Filters one voice's buffers in place through a resonant four-stage ladder whose output is a
 * weighted mix of its taps. The parameter and mode setters only store atomics; process reads them
 * once a block, turns them into coefficients by table interpolation and runs tick for each sample
 * and channel. Histories are kept per voice and channel, and setting the sample rate clears them
 * all, even when the rate is the same.
 */
#include "engine/effects/LadderFilter.h"

#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
// Below 0.5 so that the table lookup stays inside: 20 x 0.499 = 9.98 reads entries 9 and 10, the
// last, while 0.5 would ask for entry 11.
constexpr float kHighestNormalisedCutoff = 0.499f;
constexpr float kResonanceScale = 0.008f;

// Output weights x 8 for u0 (the input after feedback) and the four stage outputs.
constexpr float kModeWeights[LadderFilter::kModes][5] = {
    {0, 8, 0, 0, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 8, 0}, {0, 0, 0, 0, 8},
    {8, 0, 0, 0, -8}, {8, 0, 0, -8, 0}, {8, 0, -8, 0, 0}, {8, -8, 0, 0, 0},
    {0, -4, -4, 4, 4}, {0, -8, -8, 8, 8}, {0, -8, -8, 8, 8}, {0, 0, -16, 0, 16},
    {4, 0, 0, 0, 4}, {4, 0, 0, 4, 0}, {4, 0, 4, 0, 0}, {4, 4, 0, 0, 0},
    {8, 0, 0, 0, 0}, {8, -8, 0, -8, 0}, {4, 0, -8, 4, 8}, {4, 4, 0, 0, -12},
};

// Stage pole and resonance gain by 20 x the normalised cutoff (0..0.5), interpolated.
constexpr float kPole[11] = {-0.997f, -0.683f, -0.375f, -0.082f, 0.182f, 0.422f, 0.625f, 0.79f, 0.908f, 0.976f, 1.0f};
constexpr float kResonanceGain[11] = {480, 355, 280, 225, 187, 162, 144, 130, 124, 120, 94};

} // namespace

LadderFilter::LadderFilter()
{
    setName("fir");
    reset();
    setActiveFlag(true);
}

void LadderFilter::reset()
{
    for (int32_t v = 0; v < kVoices; ++v)
        resetVoice(v);
}

void LadderFilter::resetVoice(int32_t voice)
{
    if (voice >= 0 && voice < kVoices)
        voices_[voice] = VoiceState{};
    Module::resetVoice(voice);
}

bool LadderFilter::setSampleRate(float rate)
{
    Module::setSampleRate(rate);
    reset();
    return true;
}

// Values are stored as given and limited to 0..1 in process; other indices are ignored.
void LadderFilter::setParameter(int32_t index, float value)
{
    if (index == kCutoff)
        cutoff_.store(value, std::memory_order_relaxed);
    else if (index == kResonance)
        resonance_.store(value, std::memory_order_relaxed);
}

void LadderFilter::setMode(int32_t mode)
{
    mode_.store(std::clamp(mode, 0, kModes - 1), std::memory_order_relaxed);
}

inline float LadderFilter::tick(Stages& s, float x, const Coefficients& c)
{
    // y4 still holds the previous sample's output here, so the feedback is one sample late and the
    // loop needs no solving for the new y4.
    s.u0 = x + kDenormalGuard - c.b * s.y4;
    s.y1 = c.g * (s.u0 + s.u0Previous) - c.p * s.y1Previous;
    s.y2 = c.g * (s.y1 + s.y1Previous) - c.p * s.y2Previous;
    s.y3 = c.g * (s.y2 + s.y2Previous) - c.p * s.y3Previous;
    // y4 is its own history: the right side reads the old value, so there is no y4Previous.
    s.y4 = c.g * (s.y3 + s.y3Previous) - c.p * s.y4;
    s.u0Previous = s.u0;
    s.y1Previous = s.y1;
    s.y2Previous = s.y2;
    s.y3Previous = s.y3;
    return c.w[0] * s.u0 + c.w[1] * s.y1 + c.w[2] * s.y2 + c.w[3] * s.y3 + c.w[4] * s.y4;
}

void LadderFilter::process(float** output, float**, int32_t frames, int32_t voice)
{
    if (!output || !output[0] || frames <= 0 || voice < 0 || voice >= kVoices)
        return;
    Coefficients c;
    const float* row = kModeWeights[mode()];
    for (int32_t i = 0; i < 5; ++i)
        c.w[i] = row[i] / 8;
    const float cutoff = clampToRange(cutoff_.load(std::memory_order_relaxed), 0.0f, 1.0f);
    const float resonance = clampToRange(resonance_.load(std::memory_order_relaxed), 0.0f, 1.0f);

    const float rate = sampleRate();
    const float k = rate > 0.0f
        ? clampToRange(std::exp(-6.0f * (1.0f - cutoff)) * 44100.0f / rate, 0.0f, kHighestNormalisedCutoff)
        : kHighestNormalisedCutoff;
    // At 44.1 kHz a cutoff of 0.5 gives k = exp(-3) = 0.0498, so j = 0, f = 0.996 and p = -0.684.
    const int32_t j = static_cast<int32_t>(20.0f * k);
    const float f = 20.0f * k - static_cast<float>(j);
    c.p = kPole[j] * (1.0f - f) + kPole[j + 1] * f;
    // Gives each stage a gain of 1 at zero frequency, 2g / (1 + p), whatever the pole.
    c.g = (c.p + 1.0f) * 0.5f;
    c.b = kResonanceScale * resonance * (kResonanceGain[j] * (1.0f - f) + kResonanceGain[j + 1] * f);

    // Worked on in locals and stored after the loop; without a right buffer the right history
    // stays as it was.
    Stages left = voices_[voice].channel[0];
    float* xl = output[0];
    if (output[1]) {
        // Both channels in one loop: their feedback chains are independent and overlap.
        Stages right = voices_[voice].channel[1];
        float* xr = output[1];
        for (int32_t i = 0; i < frames; ++i) {
            const float yl = tick(left, xl[i], c);
            const float yr = tick(right, xr[i], c);
            xl[i] = yl;
            xr[i] = yr;
        }
        voices_[voice].channel[1] = right;
    } else {
        for (int32_t i = 0; i < frames; ++i)
            xl[i] = tick(left, xl[i], c);
    }
    voices_[voice].channel[0] = left;
}

} // namespace orvan
