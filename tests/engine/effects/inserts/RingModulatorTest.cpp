#include "engine/effects/FrequencyShifter.h"
#include "engine/effects/HalfbandFilter.h"
#include "tests/engine/effects/inserts/UnitSignals.h"

#include <gtest/gtest.h>

namespace orvan::inserts {
namespace {

// The filter's response at f (a share of its own rate), from its coefficients:
// (A(z) + z^-1 B(z)) / 2 with A and B products of (k + z^-2) / (1 + k z^-2).
double computedDecibels(double f)
{
    const std::complex<double> z = std::polar(1.0, 2.0 * std::numbers::pi * f);
    const std::complex<double> z2 = 1.0 / (z * z);
    std::complex<double> a = 1.0, b = 1.0;
    for (int s = 0; s < HalfbandFilter::kSections; ++s) {
        a *= (double(HalfbandFilter::kChainA[s]) + z2) / (1.0 + double(HalfbandFilter::kChainA[s]) * z2);
        b *= (double(HalfbandFilter::kChainB[s]) + z2) / (1.0 + double(HalfbandFilter::kChainB[s]) * z2);
    }
    return decibels(std::abs(0.5 * (a + b / z)));
}

// The filter's response at f measured with a tone once it has settled.
double measuredDecibels(double f)
{
    HalfbandFilter filter;
    const size_t settle = 20000, n = 16384;
    std::vector<float> in = sine(f, 0.5, settle + n, 1.0), out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = filter.process(in[i]);
    return decibels(std::abs(phasor(out, f, settle, settle + n, 1.0)) / 0.5);
}

TEST(HalfbandFilter, FlatTo024HalfPowerAt025And100DbDownFrom026)
{
    struct Band {
        const char* what;
        double from, to, lowest, highest; // dB
    };
    const Band bands[] = {
        {"pass band", 0.0, 0.24, -0.001, 0.001},
        {"half power", 0.25, 0.25, -3.02, -3.0},
        {"stop band", 0.26, 0.5, -400.0, -100.0},
    };
    for (const Band& b : bands) {
        SCOPED_TRACE(b.what);
        for (double f = b.from; f <= b.to + 1e-12; f += 0.0005) {
            const double db = computedDecibels(f);
            EXPECT_GE(db, b.lowest) << f;
            EXPECT_LE(db, b.highest) << f;
        }
        // A sweep of tones through the filter itself; float keeps about 130 dB of depth.
        for (double f = std::max(b.from, 0.01); f <= b.to + 1e-12; f += 0.01) {
            const double db = measuredDecibels(f);
            EXPECT_GE(db, b.lowest - 0.001) << f;
            EXPECT_LE(db, b.highest + 0.001) << f;
            if (b.highest > -100.0) {
                EXPECT_NEAR(db, computedDecibels(f), 0.001) << f;
            }
        }
    }
}

// Feeding a pair and keeping the second output is what the ring modulator does; the
// shortcut that skips the dropped output's work gives the same samples.
TEST(HalfbandFilter, TheDecimatorMatchesTwoStepsOfTheFilter)
{
    HalfbandFilter full;
    HalfbandDecimator pairs;
    const std::vector<float> x = sine(0.137, 0.7, 4000, 1.0);
    for (size_t i = 0; i + 1 < x.size(); i += 2) {
        full.process(x[i]);
        ASSERT_EQ(pairs.process(x[i], x[i + 1]), full.process(x[i + 1])) << i;
    }
}

void configure(FrequencyShifter& fs, float depth, double oscillatorHz, float offset = 0.0f, float shape = 0.0f)
{
    fs.setSampleRate(kRate);
    const double semitone = std::pow(2.0, double(1.0f / 12.0f));
    const float p = float(std::log(oscillatorHz / 2.0) / std::log(semitone) / FrequencyShifter::kSemitones);
    fs.setParameter(FrequencyShifter::kDepth, depth);
    fs.setParameter(FrequencyShifter::kFrequency, p);
    fs.setParameter(FrequencyShifter::kOffset, offset);
    fs.setParameter(FrequencyShifter::kShape, shape);
}

// A tone at f0 times a sine at 2R Hz leaves f0 - 2R and f0 + 2R at half its amplitude each,
// and the tone itself gone; sidebands past the sample rate do not fold back.
TEST(FrequencyShifter, FullDepthLeavesTheTwoSidebandsAndRemovesTheCarrier)
{
    struct Case {
        double tone, oscillator;
    };
    const Case cases[] = {{1000.0, 300.0}, {3000.0, 1000.0}, {200.0, 5000.0}, {5000.0, 12000.0}, {2000.0, 21500.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tone << " Hz x " << c.oscillator << " Hz");
        FrequencyShifter fs;
        configure(fs, 1.0f, c.oscillator);
        EXPECT_NEAR(FrequencyShifter::oscillatorFrequency(fs.parameter(FrequencyShifter::kFrequency)), c.oscillator, 1e-6 * c.oscillator);
        const size_t n = size_t(3.0 * kRate); // the modulation fades in over about a second
        const Stereo y = runInPlace(fs, {sine(c.tone, 0.5, n), sine(c.tone, 0.5, n)});
        const double lower = std::fabs(c.tone - c.oscillator), upper = c.tone + c.oscillator;
        EXPECT_NEAR(toneAmplitude(y.left, lower), 0.25, 0.02);
        if (upper < 0.45 * kRate)
            EXPECT_NEAR(toneAmplitude(y.left, upper), 0.25, 0.02);
        else
            EXPECT_LT(toneAmplitude(y.left, kRate - upper), 1e-4) << "folded back";
        EXPECT_LT(toneAmplitude(y.left, c.tone), 1e-3);
        EXPECT_EQ(y.left, y.right);
    }
}

TEST(FrequencyShifter, NoDepthOrNoFrequencyPassesTheToneAtItsLevel)
{
    struct Case {
        const char* what;
        float depth;
        float frequency;
    };
    const Case cases[] = {{"depth 0", 0.0f, 0.5f}, {"frequency at 0.01", 1.0f, 0.01f}, {"frequency 0", 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrequencyShifter fs;
        fs.setSampleRate(kRate);
        fs.setParameter(FrequencyShifter::kDepth, c.depth);
        fs.setParameter(FrequencyShifter::kFrequency, c.frequency);
        const size_t n = size_t(0.5 * kRate);
        const Stereo y = runInPlace(fs, {sine(1000.0, 0.5, n), sine(3000.0, 0.5, n)});
        EXPECT_NEAR(decibels(toneAmplitude(y.left, 1000.0) / 0.5), 0.0, 0.01);
        EXPECT_NEAR(decibels(toneAmplitude(y.right, 3000.0) / 0.5), 0.0, 0.01);
    }
}

// The right channel's oscillator starts the offset's half cycles later: 1.0 inverts it.
TEST(FrequencyShifter, OffsetOneInvertsTheRightChannelsOscillator)
{
    for (float offset : {0.0f, 1.0f}) {
        SCOPED_TRACE(offset);
        FrequencyShifter fs;
        configure(fs, 1.0f, 440.0, offset, 0.4f);
        const size_t n = size_t(3.0 * kRate);
        const Stereo y = runInPlace(fs, {sine(1000.0, 0.5, n), sine(1000.0, 0.5, n)});
        const float sign = offset == 0.0f ? 1.0f : -1.0f;
        double largest = 0.0, difference = 0.0;
        for (size_t i = n - 4096; i < n; ++i) {
            largest = std::max(largest, double(std::fabs(y.left[i])));
            difference = std::max(difference, double(std::fabs(y.right[i] - sign * y.left[i])));
        }
        EXPECT_GT(largest, 0.2);
        // The on-gain settles just short of 1 in single precision, leaving the carrier 70 dB down.
        EXPECT_LT(difference, 1e-3 * largest);
    }
}

TEST(FrequencyShifter, AChannelListStopsAtItsFirstNullChannel)
{
    FrequencyShifter fs;
    configure(fs, 1.0f, 300.0);
    std::vector<float> left = sine(1000.0, 0.5, kBlock), right = left;
    const std::vector<float> original = left;
    float* nullFirst[2] = {nullptr, right.data()};
    fs.process(nullFirst, nullptr, kBlock, 0);
    EXPECT_EQ(right, original);
    float* leftOnly[2] = {left.data(), nullptr};
    fs.process(leftOnly, nullptr, kBlock, 0);
    EXPECT_NE(left, original);
    EXPECT_TRUE(allFinite(left));
}

} // namespace
} // namespace orvan::inserts
