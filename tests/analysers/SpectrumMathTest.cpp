// The spectrum's numbers: the FFT against a naive DFT, the window against its closed form,
// the smoothing, the top bin from the sample rate and the logarithmic column mapping.

#include "editor/analysers/RealFft.h"
#include "editor/analysers/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace orvan {
namespace {

TEST(RealFft, MatchesANaiveDftInItsOrderAndScale)
{
    // A fixed seed gives the same input on every run.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int32_t n : {2, 4, 8, 16, 32, 256, 2048}) {
        std::vector<float> x(static_cast<size_t>(n));
        for (auto& v : x)
            v = uniform(random);
        std::vector<float> y = x;
        realFft(y.data(), n);
        // Real parts lie at 0 to n/2 and imaginary parts run backwards from the end, all divided
        // by n. For n = 8, bin 1 has its real part at 1 and its imaginary part at 7.
        for (int32_t k = 0; k <= n / 2; ++k) {
            double re = 0.0, im = 0.0;
            for (int32_t t = 0; t < n; ++t) {
                const double phase = -2.0 * std::numbers::pi * double(k) * t / n;
                re += x[size_t(t)] * std::cos(phase);
                im += x[size_t(t)] * std::sin(phase);
            }
            EXPECT_NEAR(y[size_t(k)], re / n, 2e-6) << "n " << n << " bin " << k;
            // Bins 0 and n/2 of a real signal have no imaginary part, and so no second place in
            // the array.
            if (k > 0 && k < n / 2) {
                EXPECT_NEAR(y[size_t(n - k)], im / n, 2e-6) << "n " << n << " bin " << k;
            }
        }
    }
}

TEST(SpectrumAnalysis, WindowIsTheFourTermBlackmanHarris)
{
    for (int32_t i : {0, 1, 512, 1024, 1500, 2047}) {
        const double phi = 2.0 * std::numbers::pi * i / 2048.0;
        const double expect = 0.35875 - 0.48829 * std::cos(phi) + 0.14128 * std::cos(2 * phi) - 0.01168 * std::cos(3 * phi);
        EXPECT_NEAR(SpectrumAnalysis::window(i, 2048), expect, 1e-6) << i;
    }
    EXPECT_NEAR(SpectrumAnalysis::window(0, 2048), 0.00006f, 1e-7);
    // At the middle the cosines alternate in sign, so all four coefficients add up to 1. The
    // period is 2048, not 2047, which puts the peak exactly on sample 1024.
    EXPECT_NEAR(SpectrumAnalysis::window(1024, 2048), 1.0f, 1e-6);
}

TEST(SpectrumAnalysis, TopBinComesFromTheHostsSampleRate)
{
    // The bin of 16 kHz, rounded down: 16000 * 2048 / 96000 = 341.33 gives 341. Results are kept
    // within 1 to 1023, and a rate that is zero, negative or not finite counts as 44100.
    const struct {
        double rate;
        int32_t bin;
    } rows[] = {{44100.0, 743}, {48000.0, 682}, {96000.0, 341}, {192000.0, 170}, {22050.0, 1023},
        {0.0, 743}, {-1.0, 743}, {NAN, 743}, {INFINITY, 743}, {1e9, 1}};
    for (const auto& row : rows)
        EXPECT_EQ(SpectrumAnalysis::topBin(row.rate), row.bin) << row.rate;
}

TEST(SpectrumAnalysis, SineShowsOnePeakThatSmoothsTowardsItsLevel)
{
    auto analysis = std::make_unique<SpectrumAnalysis>();
    std::vector<float> sine(2048);
    const int32_t bin = 100;
    for (int32_t t = 0; t < 2048; ++t)
        sine[size_t(t)] = std::sin(2.0 * std::numbers::pi * bin * t / 2048.0);
    analysis->setInput(sine.data(), 2048);
    analysis->update();
    // Entry e holds bin e + 1, as bin 0 has no place on a logarithmic axis.
    const float first = analysis->level(bin - 1);
    for (int i = 0; i < 40; ++i)
        analysis->update();
    const float settled = analysis->level(bin - 1);
    // Amplitude 1 scaled by 1/n gives 0.5 x the window's mean 0.35875: power 0.0322, -14.9 dB.
    EXPECT_NEAR(settled, 10.0f * std::log10(0.5f * 0.5f * 0.35875f * 0.35875f) + 80.0f, 0.05f);
    // The smoothing works on power, not decibels: a quarter of the power is 6 dB below the settled
    // level.
    EXPECT_NEAR(first, settled + 10.0f * std::log10(0.25f), 0.05f); // first draw moves a quarter
    for (int32_t e = 0; e < SpectrumAnalysis::kEntries; ++e) {
        // The window spreads a sine over a few neighbouring bins, so the entries next to the peak
        // are left out.
        if (std::abs(e - (bin - 1)) > 4) {
            EXPECT_LT(analysis->level(e), settled - 60.0f) << e;
        }
    }

    analysis->setInput(nullptr, 2048);
    analysis->update();
    for (int32_t e = 0; e < SpectrumAnalysis::kEntries; ++e)
        ASSERT_EQ(analysis->level(e), 0.0f) << e;
}

TEST(SpectrumAnalysis, BinsAndColumnsOnTheLogAxis)
{
    // Bin b starts at span * log10(b) / log10(1024). Entry 1 is bin 2 and covers 0.1 to 0.158 of
    // the span, columns 100 to 158. Columns past the end are held at the span.
    const struct {
        int32_t entry, span, first, last;
    } bins[] = {{0, 1000, 0, 100}, {1, 1000, 100, 158}, {1023, 1000, 1000, 1000}, {1025, 300, 300, 300},
        {742, 500, 476, 476}};
    for (const auto& row : bins) {
        const auto c = SpectrumAnalysis::binToColumns(row.entry, row.span);
        EXPECT_EQ(c.first, row.first) << row.entry;
        EXPECT_EQ(c.last, row.last) << row.entry;
    }
    // The way back: column 500 of 1000 is 1024 to the power 0.5, bin 32, entry 31. The last column
    // and those beyond it give -1.
    const struct {
        int32_t column, span, entry;
    } columns[] = {{0, 1000, 0}, {100, 1000, 1}, {500, 1000, 31}, {998, 1000, 1008}, {999, 1000, -1}, {5, 5, -1}};
    for (const auto& row : columns)
        EXPECT_EQ(SpectrumAnalysis::columnToBin(row.column, row.span), row.entry) << row.column;
}

} // namespace
} // namespace orvan
