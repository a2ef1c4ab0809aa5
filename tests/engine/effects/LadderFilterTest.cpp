/*
 * Checks the ladder filter mostly through its impulse responses. One helper feeds a unit impulse
 * through a given filter and voice, and another builds a new filter with chosen settings around
 * it. The tests then compare the samples with pole values, stage mixes, spectra or decay limits
 * worked out separately. A filter keeps its state between calls, so tests that need a clean start
 * use a new filter or reset the voice.
 */
#include "engine/effects/LadderFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace orvan {
namespace {

constexpr int kLength = 4096;

// Filters in place in eight blocks of 512, with no right channel. The voice isn't reset first, so
// anything still ringing in it is added to the result.
std::vector<float> impulseResponse(LadderFilter& f, int voice = 0)
{
    std::vector<float> x(kLength);
    x[0] = 1.0f;
    float* io[2] = {x.data(), nullptr};
    for (int at = 0; at < kLength; at += 512) {
        float* block[2] = {io[0] + at, nullptr};
        f.process(block, block, 512, voice);
    }
    return x;
}

std::vector<float> responseOf(int mode, float cutoff, float resonance, float rate = 44100.0f)
{
    LadderFilter f;
    f.setSampleRate(rate);
    f.setMode(mode);
    f.setParameter(LadderFilter::kCutoff, cutoff);
    f.setParameter(LadderFilter::kResonance, resonance);
    return impulseResponse(f);
}

TEST(LadderFilter, ConstructsAsTheActiveFourPoleLowPass)
{
    LadderFilter f;
    EXPECT_STREQ(f.name(), "fir");
    EXPECT_TRUE(f.isActive());
    EXPECT_EQ(f.mode(), 3);
}

// A one-pole stage answers g, then g (1 - p), so the first two samples of mode 0 reveal the
// pole and gain interpolated from the cutoff tables.
TEST(LadderFilter, StageCoefficientsFollowTheCutoffTables)
{
    // A stage y[n] = g (x[n] + x[n-1]) - p y[n-1] gives these two samples, with g = (p + 1) / 2.
    // The expected poles fit k = exp(6 cutoff - 6) x 44100 / rate, limited to 0.499, with 20 k
    // split into table index j and fraction f. At the limit 20 k = 9.98, so the pole is 0.02 of
    // entry 9 plus 0.98 of entry 10, or 0.99952.
    struct Case {
        float rate, cutoff;
        float pole; // expected, from the table entries the normalised cutoff falls between
    };
    const float k88 = 0.5f * std::exp(-3.0f); // cutoff 0.5 at 88.2 kHz, 20 k = 0.498
    const Case cases[] = {
        {44100, 1.0f, 0.976f * 0.02f + 1.0f * 0.98f}, // k limited to 0.499: j 9, f 0.98
        {88200, 1.0f, 0.976f * 0.02f + 1.0f * 0.98f}, // k 0.5 is limited the same way
        {88200, 0.5f, -0.997f * (1 - 20 * k88) + -0.683f * 20 * k88},
        {44100, 0.5f, -0.997f * (1 - 40 * k88) + -0.683f * 40 * k88}, // twice the 88.2 kHz k
        {44100, 0.0f, -0.997f * (1 - 20 * std::exp(-6.0f)) + -0.683f * 20 * std::exp(-6.0f)},
        {44100, 7.0f, 0.976f * 0.02f + 1.0f * 0.98f}, // cutoff limited to 1
    };
    for (const Case& c : cases) {
        const std::vector<float> h = responseOf(0, c.cutoff, 0.0f, c.rate);
        const float g = (c.pole + 1) / 2;
        EXPECT_NEAR(h[0], g, 1e-5f) << c.rate << " " << c.cutoff;
        EXPECT_NEAR(h[1], g * (1 - c.pole), 1e-5f) << c.rate << " " << c.cutoff;
    }
}

// Every mode is a fixed mix of the input after feedback (mode 16) and the four stages
// (modes 0..3), so each row can be checked against those five responses.
TEST(LadderFilter, EveryModeMixesTheStagesByItsRow)
{
    // Weights in eighths; the columns are the input after feedback, then stages one to four. Row
    // 12, {4, 0, 0, 0, 4}, is half that input plus half the fourth stage.
    const float rows[LadderFilter::kModes][5] = {
        {0, 8, 0, 0, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 8, 0}, {0, 0, 0, 0, 8},
        {8, 0, 0, 0, -8}, {8, 0, 0, -8, 0}, {8, 0, -8, 0, 0}, {8, -8, 0, 0, 0},
        {0, -4, -4, 4, 4}, {0, -8, -8, 8, 8}, {0, -8, -8, 8, 8}, {0, 0, -16, 0, 16},
        {4, 0, 0, 0, 4}, {4, 0, 0, 4, 0}, {4, 0, 4, 0, 0}, {4, 4, 0, 0, 0},
        {8, 0, 0, 0, 0}, {8, -8, 0, -8, 0}, {4, 0, -8, 4, 8}, {4, 4, 0, 0, -12},
    };
    // With resonance above 0 the feedback path takes part. The comparison holds only if the
    // feedback is the same in every mode, since each basis response comes from a filter set to a
    // different mode.
    const float resonance = 0.6f, cutoff = 0.7f;
    // The order must match the columns of rows: mode 16 first, then modes 0 to 3.
    const std::vector<float> basis[5] = {responseOf(16, cutoff, resonance), responseOf(0, cutoff, resonance),
        responseOf(1, cutoff, resonance), responseOf(2, cutoff, resonance), responseOf(3, cutoff, resonance)};
    for (int m = 0; m < LadderFilter::kModes; ++m) {
        const std::vector<float> h = responseOf(m, cutoff, resonance);
        for (int i = 0; i < 256; ++i) {
            float expected = 0;
            for (int s = 0; s < 5; ++s)
                expected += rows[m][s] / 8 * basis[s][i];
            ASSERT_NEAR(h[i], expected, 1e-5f) << "mode " << m << " sample " << i;
        }
    }
}

TEST(LadderFilter, WithoutResonanceModeThreeIsFourEqualOnePoleStages)
{
    const float cutoff = 0.6f;
    const std::vector<float> h = responseOf(3, cutoff, 0.0f);
    const std::vector<float> one = responseOf(0, cutoff, 0.0f);
    // Stages in series multiply their frequency responses, so the four-stage magnitude must be the
    // single-stage magnitude to the fourth power. Both responses are evaluated at hz by a direct
    // Fourier sum.
    for (double hz : {100.0, 1000.0, 5000.0}) {
        const double w = 2 * std::numbers::pi * hz / 44100;
        std::complex<double> four = 0, single = 0;
        for (int n = 0; n < kLength; ++n) {
            four += static_cast<double>(h[n]) * std::polar(1.0, -w * n);
            single += static_cast<double>(one[n]) * std::polar(1.0, -w * n);
        }
        EXPECT_NEAR(std::abs(four), std::pow(std::abs(single), 4), 1e-4) << hz;
    }
}

TEST(LadderFilter, FullResonanceStaysStable)
{
    for (float rate : {22050.0f, 44100.0f, 96000.0f}) {
        for (float cutoff : {0.0f, 0.3f, 0.6f, 0.9f, 1.0f}) {
            const std::vector<float> h = responseOf(3, cutoff, 1.0f, rate);
            // Looks at samples 4032 to 4095 only. The ringing from a unit impulse must have fallen
            // below 0.05 by then, so a steady oscillation at a higher level fails as well as a
            // growing one.
            float tail = 0;
            for (int i = kLength - 64; i < kLength; ++i)
                if (!(std::fabs(h[i]) <= tail)) // NaN counts as a peak
                    tail = std::fabs(h[i]);
            EXPECT_TRUE(std::isfinite(tail)) << rate << " " << cutoff;
            EXPECT_LT(tail, 0.05f) << rate << " " << cutoff;
        }
    }
}

TEST(LadderFilter, ModesOutsideTheTableAreLimited)
{
    struct Case {
        int requested, used;
    };
    // Requests below 0 become mode 0 and those above 19 become 19; values inside the range are
    // kept.
    const Case cases[] = {{-1, 0}, {-128, 0}, {19, 19}, {20, 19}, {127, 19}, {7, 7}};
    for (const Case& c : cases) {
        LadderFilter f;
        f.setMode(c.requested);
        EXPECT_EQ(f.mode(), c.used) << c.requested;
    }
}

TEST(LadderFilter, VoicesKeepTheirOwnStateAndRateChangesClearIt)
{
    LadderFilter f;
    f.setSampleRate(44100.0f);
    f.setParameter(LadderFilter::kCutoff, 0.5f);
    const std::vector<float> fresh = impulseResponse(f, 0);
    impulseResponse(f, 1); // another voice leaves voice 0 alone
    impulseResponse(f, 256); // beyond the voices: ignored
    impulseResponse(f, -1);
    // Silence brings out whatever voice 0 still holds, so a leak from the other voices' impulses
    // would show in the first sample.
    std::vector<float> silence(64);
    float* io[2] = {silence.data(), nullptr};
    f.process(io, io, 64, 0);
    EXPECT_NEAR(silence[0], 0.0f, 1e-6f) << "voice 0 had decayed, untouched by voice 1";
    f.resetVoice(0);
    // Changing the rate and returning to it must also bring back the same coefficients, because
    // the second response is compared with the first for exact equality.
    f.setSampleRate(48000.0f);
    f.setSampleRate(44100.0f);
    const std::vector<float> again = impulseResponse(f, 0);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(again[i], fresh[i]) << i;
}

} // namespace
} // namespace orvan
