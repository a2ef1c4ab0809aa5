/*
 * Filters one or two channels through a chain of biquad bands, each working on the result of the
 * one before it in the output buffer. Parameter and rate changes only store the value and mark
 * bands in pending_. process() first collects those marks through applyPending(), which redesigns
 * coefficients and updates the on flags, and then runs the bands that the count admits.
 * Coefficients and sample histories live together in bands_, one biquad per channel, and a
 * redesign leaves the histories alone.
 */
#include "engine/effects/Equalizer.h"

#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr double kFrequencyScale = 22050.0;
constexpr double kLowestFrequency = 10.0;
constexpr double kHighestFrequency = 18000.0;
// Keeps the corner below Nyquist at low host rates; above 40 kHz the 18 kHz limit rules.
constexpr double kHighestShareOfRate = 0.45;
constexpr double kDefaultRate = 44100.0;
// Gains come from 16-bit preset fields; far beyond +-24 dB they would only overflow.
constexpr double kGainLimitDb = 120.0;
constexpr uint32_t kAllBands = (1u << Equalizer::kBands) - 1;

struct Coefficients {
    double b0, b1, b2, a0, a1, a2;
};

} // namespace

Equalizer::Equalizer()
{
    setName("equalizer");
    setParameterCount(kParameterCount);
    // Going through Module skips the marking done by this class's setParameter(), so enableBits_
    // is set by hand below.
    for (int32_t k = 0; k < kBands; ++k)
        Module::setParameter(parameterIndex(k, kOn), 1.0f);
    enableBits_ = kAllBands;
    setActiveFlag(true);

    setParameter(kBandCount, 2.0f);
    setParameter(parameterIndex(0, kKind), static_cast<float>(kLowShelf));
    setParameter(parameterIndex(0, kFrequency), 200.0f / 22050.0f);
    setParameter(parameterIndex(0, kWidth), 0.5f);
    // Stored gain is (dB + 24) / 48, so 12 dB becomes 0.75.
    setParameter(parameterIndex(0, kGain), (12.0f + 24.0f) / 48.0f);
    setParameter(parameterIndex(1, kKind), static_cast<float>(kHighShelf));
    setParameter(parameterIndex(1, kFrequency), 5000.0f / 22050.0f);
    setParameter(parameterIndex(1, kWidth), 1.0f);
    setParameter(parameterIndex(1, kGain), (12.0f + 24.0f) / 48.0f);
}

void Equalizer::setParameter(int32_t index, float value)
{
    // An unchanged value returns early and costs no redesign.
    if (index < 0 || index >= kParameterCount || value == this->value(index))
        return;
    Module::setParameter(index, value);
    // The count belongs to no band, and process() reads it afresh for each block.
    if (index == kBandCount)
        return;
    // Five parameters per band follow the count: index 7 gives (7 - 1) / 5 = 1, so bits 1 and 17
    // are set.
    const uint32_t band = 1u << ((index - 1) / 5);
    // The value must be stored before this release. It pairs with the acquire in applyPending(),
    // so a thread that sees the bit also sees the value.
    pending_.fetch_or(band | band << kFlagShift, std::memory_order_release);
}

bool Equalizer::setSampleRate(float rate)
{
    if (rate != sampleRate()) {
        Module::setSampleRate(rate);
        // Coefficients depend on the ratio of frequency to rate, so every band needs a new design.
        // The on flags do not, so their bits stay out.
        pending_.fetch_or(kAllBands, std::memory_order_release);
        setActiveFlag(true);
    }
    return true;
}

// Clears only the sample histories. Coefficients and flags stay valid, so nothing has to be
// redesigned.
void Equalizer::reset()
{
    for (auto& band : bands_)
        for (Biquad& b : band)
            b.x1 = b.x2 = b.y1 = b.y2 = 0.0f;
}

void Equalizer::applyPending()
{
    // Reads and clears in one atomic step. A change that arrives during the loop sets its bit
    // again and is picked up by the next block.
    const uint32_t bits = pending_.exchange(0, std::memory_order_acquire);
    if (!bits)
        return;
    for (int32_t k = 0; k < kBands; ++k) {
        if (bits & (1u << k))
            design(k);
        if (bits & (1u << (k + kFlagShift))) {
            const bool on = value(parameterIndex(k, kOn)) >= 0.5f;
            bands_[k][0].enabled = bands_[k][1].enabled = on;
            enableBits_ = on ? enableBits_ | 1u << k : enableBits_ & ~(1u << k);
        }
    }
}

void Equalizer::design(int32_t band)
{
    const double rate = sampleRate() > 0.0f ? sampleRate() : kDefaultRate;
    // The limits are one outside the valid kinds at both ends, so an unknown kind reaches the
    // default case instead of wrapping onto a real one.
    const int32_t kind = truncToRange(value(parameterIndex(band, kKind)), -1, kKindCount);
    // At a rate of 32 kHz this gives 14.4 kHz.
    const double highest = std::min(kHighestFrequency, kHighestShareOfRate * rate);
    // Staying off 0 Hz and Nyquist matters because sn would vanish there, and octaves divides by
    // it.
    const double frequency = clampToRange(
        static_cast<float>(value(parameterIndex(band, kFrequency)) * kFrequencyScale),
        static_cast<float>(kLowestFrequency), static_cast<float>(highest));
    const double gainDb = clampToRange(value(parameterIndex(band, kGain)) * 48.0f - 24.0f,
        static_cast<float>(-kGainLimitDb), static_cast<float>(kGainLimitDb));
    const float width = value(parameterIndex(band, kWidth));

    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double cs = std::cos(w);
    const double sn = std::sin(w);
    const bool shelf = kind == kLowShelf || kind == kHighShelf;
    // One parameter serves three meanings: alpha takes it as Q, octaves as a bandwidth and beta as
    // a shelf slope. A slope of at most 1 keeps the root in beta real. Other kinds may go up to 8,
    // where the root can be of a negative number, but they do not use beta.
    const double q = clampToRange(width, 0.01f, shelf ? 1.0f : 8.0f);
    const double alpha = sn / (2.0 * q);
    const double octaves = sn * std::sinh(std::numbers::ln2 / 2.0 * q * w / sn);
    // The square root of the amplitude gain v: 12 dB gives a = 1.995 and v = 3.981. Peaking boosts
    // by a above and cuts by a below the fraction, which makes a x a = v at the centre.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double v = std::pow(10.0, gainDb / 20.0);
    const double beta = sn * std::sqrt((1.0 / q - 1.0) * (a * a + 1.0) + 2.0 * a);

    Coefficients c{1, 0, 0, 1, 0, 0}; // kinds outside the table pass the signal unchanged
    switch (kind) {
    case kLowPass:
        c = {(1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + alpha, -2 * cs, 1 - alpha};
        break;
    case kHighPass:
        c = {(1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alpha, -2 * cs, 1 - alpha};
        break;
    case kBandPassWithGain:
        c = {v * sn / 2, 0, -v * sn / 2, 1 + octaves / v, -2 * cs, 1 - octaves / v};
        break;
    case kBandPass:
        c = {octaves * v, 0, -octaves * v, 1 + octaves / v, -2 * cs, 1 - octaves / v};
        break;
    case kNotch:
        c = {1, -2 * cs, 1, 1 + octaves, -2 * cs, 1 - octaves};
        break;
    case kPeaking:
        c = {1 + octaves * a, -2 * cs, 1 - octaves * a, 1 + octaves / a, -2 * cs, 1 - octaves / a};
        break;
    case kLowShelf:
        c = {a * ((a + 1) - (a - 1) * cs + beta), 2 * a * ((a - 1) - (a + 1) * cs),
            a * ((a + 1) - (a - 1) * cs - beta), (a + 1) + (a - 1) * cs + beta,
            -2 * ((a - 1) + (a + 1) * cs), (a + 1) + (a - 1) * cs - beta};
        break;
    case kHighShelf:
        c = {a * ((a + 1) + (a - 1) * cs + beta), -2 * a * ((a - 1) + (a + 1) * cs),
            a * ((a + 1) + (a - 1) * cs - beta), (a + 1) - (a - 1) * cs + beta,
            2 * ((a - 1) - (a + 1) * cs), (a + 1) - (a - 1) * cs - beta};
        break;
    case kAllPass:
        c = {1 - alpha, -2 * cs, 1 + alpha, 1 + alpha, -2 * cs, 1 - alpha};
        break;
    default:
        break;
    }
    // Dividing by a0 in double precision spares tick() a division per sample. Both channels get
    // the same coefficients, and their histories carry on across the change.
    for (Biquad& b : bands_[band]) {
        b.b0 = static_cast<float>(c.b0 / c.a0);
        b.b1 = static_cast<float>(c.b1 / c.a0);
        b.b2 = static_cast<float>(c.b2 / c.a0);
        b.a1 = static_cast<float>(c.a1 / c.a0);
        b.a2 = static_cast<float>(c.a2 / c.a0);
    }
}

void Equalizer::Biquad::run(float* x, int32_t frames)
{
    Biquad b = *this; // the states stay in registers
    for (int32_t i = 0; i < frames; ++i)
        x[i] = b.tick(x[i]);
    *this = b;
}

// Advances two independent recursions in one loop, so their work can overlap. The states are
// copied out and must be stored back at the end.
void Equalizer::runPair(Biquad& left, Biquad& right, float* l, float* r, int32_t frames)
{
    Biquad a = left, b = right;
    for (int32_t i = 0; i < frames; ++i) {
        const float yl = a.tick(l[i]);
        const float yr = b.tick(r[i]);
        l[i] = yl;
        r[i] = yr;
    }
    left = a;
    right = b;
}

void Equalizer::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!isActive() || frames <= 0 || !output || !input || !output[0] || !input[0])
        return;
    // Has to precede the test below, which reads the enableBits_ it updates.
    applyPending();
    const int32_t n = truncToRange(value(kBandCount), 0, kBands);
    // Looks only at the first n bands: n = 2 masks with 3, and n = 0 with 0. Returning here leaves
    // the output as it was, which for in-place buffers is the input.
    if ((enableBits_ & ((1u << n) - 1)) == 0)
        return;
    // Without a right channel on both sides only the left one is processed.
    const bool stereo = input[1] && output[1];
    // Band by band over the block: the same result as running each sample through the
    // cascade, with the states kept in registers.
    for (int32_t c = 0; c < (stereo ? 2 : 1); ++c)
        for (int32_t i = 0; i < frames; ++i)
            output[c][i] = input[c][i] + kDenormalGuard;
    // Order matters: band k reads what band k - 1 left in the output.
    for (int32_t k = 0; k < n; ++k) {
        Biquad* band = bands_[k];
        if (stereo && band[0].enabled && band[1].enabled)
            runPair(band[0], band[1], output[0], output[1], frames);
        else
            for (int32_t c = 0; c < (stereo ? 2 : 1); ++c)
                if (band[c].enabled)
                    band[c].run(output[c], frames);
    }
}

} // namespace orvan
