/*
 * Drives the three-band LowMidHigh effect with DC, sines, noise and impulses, and checks levels,
 * stability and parameter handling. Most signals go through shape, which processes copies in
 * place, and peakAfter measures what is left once the filters have settled. The expected levels
 * rest on one formula: a gain parameter v scales its band by 0.6 e^v, applied twice. Filter state
 * stays in the effect between calls, so outputs are compared only between new or freshly reset
 * instances.
 */
#include "engine/effects/LowMidHigh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace orvan {
namespace {

struct Pair {
    std::vector<float> left, right;
};

// Works on copies, so the caller can reuse its input. The frame count comes from l, so r must be
// at least as long.
Pair shape(LowMidHigh& lmh, const std::vector<float>& l, const std::vector<float>& r)
{
    Pair out{l, r};
    float* io[2] = {out.left.data(), out.right.data()};
    lmh.process(io, io, static_cast<int>(l.size()), 0);
    return out;
}

std::vector<float> sine(double hz, double rate, int frames)
{
    std::vector<float> x(frames);
    for (int i = 0; i < frames; ++i)
        x[i] = static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
    return x;
}

// Starting at from keeps the settling transient out of the result; a start at or past the end
// gives 0.
float peakAfter(const std::vector<float>& x, int from)
{
    float p = 0;
    for (size_t i = from; i < x.size(); ++i)
        if (!(std::fabs(x[i]) <= p)) // NaN counts as a peak
            p = std::fabs(x[i]);
    return p;
}

TEST(LowMidHigh, DefaultsAreNotNeutral)
{
    LowMidHigh lmh;
    EXPECT_STREQ(lmh.name(), "lmh");
    // The parameter maps linearly to 100 to 8000 Hz, so the default of 1000 Hz is stored as about
    // 0.114.
    EXPECT_NEAR(lmh.value(LowMidHigh::kCrossover) * 7900 + 100, 1000.0f, 0.01f);
    lmh.setSampleRate(44100.0f);
    // 20000 frames are about 0.45 s, long enough for the last sample to show the settled level,
    // about 0.979.
    const std::vector<float> dc(20000, 1.0f);
    const Pair out = shape(lmh, dc, dc);
    // Each band is scaled twice by 0.6 e^0.5 (about 0.989): the low band carries DC.
    const float g = 0.6f * std::exp(0.5f);
    EXPECT_NEAR(out.left.back(), g * g, 1e-4f);
    EXPECT_NEAR(out.right.back(), g * g, 1e-4f);
}

TEST(LowMidHighTest, EachBandTakesItsOwnGainTwice)
{
    struct Case {
        float low, mid, high;
        double hz;        // probe frequency
        int band;         // 0 low, 1 mid, 2 high: which gain should dominate
    };
    // A parameter of 1 gives 0.6 e = 1.63 per pass, while -4 gives 0.011, or about 0.00012 after
    // both passes.
    const Case cases[] = {
        {1.0f, -4.0f, -4.0f, 30, 0},
        {-4.0f, 1.0f, -4.0f, 1000, 1},
        {-4.0f, -4.0f, 1.0f, 15000, 2},
    };
    for (const Case& c : cases) {
        LowMidHigh lmh;
        lmh.setSampleRate(44100.0f);
        lmh.setParameter(LowMidHigh::kBothLow, c.low);
        lmh.setParameter(LowMidHigh::kBothMid, c.mid);
        lmh.setParameter(LowMidHigh::kBothHigh, c.high);
        const std::vector<float> x = sine(c.hz, 44100, 44100);
        const Pair out = shape(lmh, x, x);
        const float solo = peakAfter(out.left, 22050);
        // The probe's own band passes loud (about 1.63^2 x its share); the others are nearly gone.
        EXPECT_GT(solo, 0.8f) << "band " << c.band;
        // The control case: with the loud band turned down as well, the same probe must nearly
        // vanish, which ties the level above to that one gain.
        LowMidHigh muted;
        muted.setSampleRate(44100.0f);
        // Counting from kBothLow to kBothHigh needs the three shared gains to have consecutive
        // indices.
        for (int p = LowMidHigh::kBothLow; p <= LowMidHigh::kBothHigh; ++p)
            muted.setParameter(p, -4.0f);
        EXPECT_LT(peakAfter(shape(muted, x, x).left, 22050), 0.05f) << "band " << c.band;
        EXPECT_EQ(out.left, out.right);
    }
}

TEST(LowMidHighTest, SharedGainsScaleTheWholeResponseBySquare)
{
    // With one gain G on every band the output is G^2 times the output at G = 1.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> x(4096);
    for (float& s : x)
        s = unit(random);
    // A new instance for every run makes the filters start from the same state, so the outputs can
    // be compared sample by sample.
    auto run = [&](float v) {
        LowMidHigh lmh;
        lmh.setSampleRate(48000.0f);
        for (int p = LowMidHigh::kBothLow; p <= LowMidHigh::kBothHigh; ++p)
            lmh.setParameter(p, v);
        return shape(lmh, x, x).left;
    };
    // 0.6 e^v is 1 at v = ln(1 / 0.6), about 0.51, which makes this run the G = 1 reference. At v
    // = 0 the expected factor is then 0.36.
    const std::vector<float> unity = run(std::log(1.0f / 0.6f));
    for (float v : {0.0f, 0.5f, 1.0f, -1.0f}) {
        const std::vector<float> y = run(v);
        const float g = 0.6f * std::exp(v);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], g * g * unity[i], 1e-4f) << v << " at " << i;
    }
}

TEST(LowMidHighTest, BothChannelParametersSetEachSide)
{
    struct Case {
        int both, left, right;
    };
    const Case cases[] = {
        {LowMidHigh::kBothLow, LowMidHigh::kLeftLow, LowMidHigh::kRightLow},
        {LowMidHigh::kBothMid, LowMidHigh::kLeftMid, LowMidHigh::kRightMid},
        {LowMidHigh::kBothHigh, LowMidHigh::kLeftHigh, LowMidHigh::kRightHigh},
    };
    for (const Case& c : cases) {
        LowMidHigh lmh;
        // The sides start out different, so the shared parameter has to overwrite both to pass.
        lmh.setParameter(c.left, 0.1f);
        lmh.setParameter(c.right, 0.9f);
        lmh.setParameter(c.both, 0.25f);
        EXPECT_EQ(lmh.value(c.left), 0.25f);
        EXPECT_EQ(lmh.value(c.right), 0.25f);
    }
    LowMidHigh lmh;
    lmh.setParameter(10, 1.0f); // beyond the parameters: ignored
    lmh.setParameter(-1, 1.0f);
    EXPECT_EQ(lmh.parameterCount(), 10);
}

// Without the limit to 0.2 of the rate, crossovers above about 0.21 of it (8 kHz below
// 37 kHz) make the splits unstable; at every rate the impulse response must die away.
TEST(LowMidHighTest, StaysStableForAnyCrossoverAtLowRates)
{
    for (float rate : {16000.0f, 22050.0f, 32000.0f, 44100.0f}) {
        // -1 and 1.008 lie outside the 0 to 1 range and would map to -7800 and about 8063 Hz. At a
        // rate of 16 kHz the limit is 3200 Hz, well below the 8000 Hz that 1 asks for.
        for (float crossover : {-1.0f, 0.0f, 1.0f, 1.008f}) {
            LowMidHigh lmh;
            lmh.setSampleRate(rate);
            lmh.setParameter(LowMidHigh::kCrossover, crossover);
            lmh.setParameter(LowMidHigh::kBothHigh, 1.0f);
            std::vector<float> x(static_cast<size_t>(rate));
            x[0] = 1.0f;
            const Pair out = shape(lmh, x, x);
            // The impulse is followed through one second, and only the last 100 samples are
            // judged.
            const float tail = peakAfter(out.left, static_cast<int>(x.size()) - 100);
            EXPECT_TRUE(std::isfinite(tail)) << rate << " " << crossover;
            EXPECT_LT(tail, 1e-6f) << rate << " " << crossover;
        }
    }
}

TEST(LowMidHighTest, MonoSourceLeavesTheRightDestinationAndResetClears)
{
    LowMidHigh lmh;
    lmh.setSampleRate(44100.0f);
    // The 5 marks the right destination: with a null right input it must still be there after
    // processing.
    std::vector<float> l(256, 1.0f), r(256, 5.0f);
    float* in[2] = {l.data(), nullptr};
    float* out[2] = {l.data(), r.data()};
    lmh.process(out, in, 256, 0);
    EXPECT_EQ(r[100], 5.0f);
    std::vector<float> first(256, 0.0f);
    first[0] = 1.0f;
    std::vector<float> a = first, b = first;
    float* ia[2] = {a.data(), nullptr};
    // The block of ones has left state in the filters. After the reset, the impulse must give
    // exactly the samples of a new instance.
    lmh.reset();
    lmh.process(ia, ia, 256, 0);
    LowMidHigh fresh;
    fresh.setSampleRate(44100.0f);
    float* ib[2] = {b.data(), nullptr};
    fresh.process(ib, ib, 256, 0);
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace orvan
