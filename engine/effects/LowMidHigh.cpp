/*
 * Splits each channel into low, band and high parts twice in a row and sums them with the same
 * gains after each split. process derives the crossover step and the gains from the parameters
 * once a block, then runs tick on each sample with the channel's two Splits carried over between
 * calls. There is one set of histories, so the voice argument plays no part.
 */
#include "engine/effects/LowMidHigh.h"

#include "engine/effects/UnitMath.h"

#include <cmath>
#include <numbers>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr float kDefaultCrossover = 0.1139240f; // 1,000 Hz
constexpr float kLowestCrossoverHz = 10.0f;
// The splits (damping 1) stay stable while 2 sin(pi F / rate) < sqrt(5) - 1; 0.2 of the rate
// keeps clear of that and changes nothing at 44.1 kHz and above (the top is 8 kHz).
constexpr float kHighestShareOfRate = 0.2f;

// sin(a) for |a| <= pi/2 by its series.
float polynomialSine(float a)
{
    const float b = a * a;
    return a * (1.0f + b * (-0.16666667f + b * (0.008333332f + b * (-0.000198409f + b * (2.7526e-06f + b * -2.39e-08f)))));
}

// The default 0.5 gives 0.6 x 1.649 = 0.989; applied after each split, that makes about 0.98 over
// the two.
float bandGain(float v) { return 0.6f * std::exp(v); }

} // namespace

LowMidHigh::LowMidHigh()
{
    setName("lmh");
    setParameterCount(kParameterCount);
    Module::setParameter(kCrossover, kDefaultCrossover);
    for (int32_t i = kLeftLow; i <= kRightHigh; ++i)
        Module::setParameter(i, 0.5f);
    setActiveFlag(true);
}

LowMidHigh::~LowMidHigh() = default;

void LowMidHigh::reset()
{
    for (auto& channel : splits_)
        for (Split& s : channel)
            s = Split{};
}

void LowMidHigh::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    Module::setParameter(index, value);
    if (index >= kBothLow) {
        // kBothMid gives band 1, so kLeftMid and kRightMid take the value; process reads these
        // side gains and not the kBoth values.
        const int32_t band = index - kBothLow;
        Module::setParameter(kLeftLow + band, value);
        Module::setParameter(kRightLow + band, value);
    }
}

inline float LowMidHigh::tick(Split& a, Split& b, const Gains& g, float h, float x)
{
    // The order matters: low takes the band of the previous sample, high the new low, and band the
    // new high.
    a.low += h * a.band;
    const float high1 = x + kDenormalGuard - a.low - a.band;
    a.band += h * high1 + kDenormalGuard;
    const float z = g.mid * a.band + g.low * a.low + g.high * high1;
    b.low += h * b.band;
    const float high2 = z - b.low - b.band;
    b.band += h * high2 + kDenormalGuard;
    return g.mid * b.band + g.high * high2 + g.low * b.low;
}

void LowMidHigh::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!isActive() || frames <= 0 || !output || !input || !output[0] || !input[0])
        return;
    const float rate = sampleRate() > 0.0f ? sampleRate() : 44100.0f;
    const float hz = clampToRange(7900.0f * value(kCrossover) + 100.0f, kLowestCrossoverHz,
        kHighestShareOfRate * rate);
    // The integrator step of both splits: the default 1,000 Hz at 44.1 kHz gives about 0.142.
    const float h = 2.0f * polynomialSine(std::numbers::pi_v<float> * hz / rate);

    const Gains left{bandGain(value(kLeftLow)), bandGain(value(kLeftMid)), bandGain(value(kLeftHigh))};
    Split a = splits_[0][0], b = splits_[0][1];
    const float* inL = input[0];
    float* outL = output[0];
    if (input[1] && output[1]) {
        // Both channels in one loop: their filter chains are independent and overlap.
        const Gains right{bandGain(value(kRightLow)), bandGain(value(kRightMid)), bandGain(value(kRightHigh))};
        // Loaded and stored only for stereo; a block without a right pair leaves these histories
        // as they were.
        Split c = splits_[1][0], d = splits_[1][1];
        const float* inR = input[1];
        float* outR = output[1];
        for (int32_t i = 0; i < frames; ++i) {
            const float yl = tick(a, b, left, h, inL[i]);
            const float yr = tick(c, d, right, h, inR[i]);
            outL[i] = yl;
            outR[i] = yr;
        }
        splits_[1][0] = c;
        splits_[1][1] = d;
    } else {
        for (int32_t i = 0; i < frames; ++i)
            outL[i] = tick(a, b, left, h, inL[i]);
    }
    splits_[0][0] = a;
    splits_[0][1] = b;
}

} // namespace orvan
