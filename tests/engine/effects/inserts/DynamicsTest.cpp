/*
 * Feeds constant levels and sine tones through a gate and a compressor and checks the gain that
 * comes out, as output over input. The tests of the gate's thresholds and settings prepare a unit
 * and hand checkSegments a sequence of levels, where each level meets the state the one before it
 * left. The ramp test records the gain at each sample instead and counts the samples up to 99% of
 * a step. The compressor tests compare whole buffers, measure a tone after it has settled, or read
 * the gain straight from a constant input of 1.
 */
#include "engine/effects/Compressor.h"
#include "engine/effects/Gate.h"
#include "tests/engine/effects/inserts/UnitSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace orvan::inserts {
namespace {

using Settings = std::initializer_list<std::pair<int32_t, float>>;

// Applies the pairs in list order after the rate, so a later pair wins over an earlier one with
// the same index. An empty list leaves the parameters at their defaults.
template <typename Unit>
void prepare(Unit& u, Settings settings)
{
    u.setSampleRate(kRate);
    for (auto [index, value] : settings)
        u.setParameter(index, value);
}

// A level held for a while, and the gain (output / input) expected at its end.
struct Segment {
    double seconds, level, gain, tolerance;
};

// Feeds the levels as DC, both channels, and checks the gain at the end of every segment.
template <typename Unit>
void checkSegments(Unit& u, std::initializer_list<Segment> segments)
{
    // One unit runs through all the segments without a reset, so the rows are a sequence and
    // reordering them changes what they test. A level must not be 0, because the gain is found by
    // dividing by it.
    for (const Segment& s : segments) {
        Stereo x{std::vector<float>(size_t(s.seconds * kRate), float(s.level)), {}};
        x.right = x.left;
        const Stereo y = runInPlace(u, x);
        SCOPED_TRACE(testing::Message() << "level " << s.level << " for " << s.seconds << " s");
        EXPECT_NEAR(y.left.back() / x.left.back(), s.gain, s.tolerance);
        // Both channels carry the same samples, so exact equality asks for the same gain on both;
        // a tolerance would hide channels that drift apart.
        EXPECT_EQ(y.left.back(), y.right.back());
    }
}

// The tight checks pin the exponents, 10^-0.48 = 0.3311 and 10^-0.72 = 0.1905, and the loose ones
// tie them to the rounded figures in the test's name. The levels then bracket each threshold
// closely: 0.32 and 0.34 around the upper, 0.20 and 0.18 around the lower.
TEST(Gate, DefaultThresholdsOpenAbove0331AndCloseBelow0191)
{
    Gate g;
    EXPECT_NEAR(g.derived(Gate::kOn), std::pow(10.0, -0.48), 1e-6);
    EXPECT_NEAR(g.closingThreshold(), std::pow(10.0, -0.72), 1e-6);
    EXPECT_NEAR(g.derived(Gate::kOn), 0.331, 0.0005);
    EXPECT_NEAR(g.closingThreshold(), 0.191, 0.0005);
    prepare(g, {});
    // Between the thresholds the gate keeps the state it has, from either side.
    checkSegments(g, {
        {0.5, 0.32, 0.0, 1e-6},  // below the opening threshold: stays closed
        {0.5, 0.34, 1.0, 1e-4},  // opens
        {0.5, 0.20, 1.0, 1e-4},  // above the closing threshold: stays open
        {0.5, 0.18, 0.0, 1e-6},  // closes
        {0.5, 0.32, 0.0, 1e-6},  // stays closed again
    });
}

TEST(Gate, HoldInvertFloorAndGainShapeTheRamp)
{
    // The time law solved for p: 0.199 / 1.499 = 0.1328, and its cube root is about 0.510.
    const float holdFor200ms = std::cbrt(0.199f / 1.499f); // p^3 x 1.499 + 0.001 = 0.2 s
    struct Case {
        const char* what;
        // These lists only refer to arrays that live as long as the cases array below. A Case
        // copied out of this test would be left with dangling lists.
        Settings settings;
        std::initializer_list<Segment> segments;
    };
    // The expected floors fit 10^(3 x floor - 3): 0.5 gives 10^-1.5 = 0.0316 and a value just
    // above 0 gives 0.001, while exactly 0 is a case of its own and gives silence.
    const Case cases[] = {
        {"floor 0 is silence", {{Gate::kFloor, 0.0f}}, {{0.3, 0.1, 0.0, 1e-6}}},
        {"the lowest floor above 0 is 0.001", {{Gate::kFloor, 1e-6f}}, {{0.5, 0.1, 0.001, 1e-6}}},
        {"floor 0.5", {{Gate::kFloor, 0.5f}}, {{0.5, 0.1, std::pow(10.0, -1.5), 1e-5}}},
        {"inverted: quiet passes, loud falls to the floor", {{Gate::kInvert, 0.6f}, {Gate::kFloor, 0.5f}},
         {{0.5, 0.1, 1.0, 1e-4}, {0.5, 0.5, std::pow(10.0, -1.5), 1e-5}, {0.5, 0.1, 1.0, 1e-4}}},
        {"invert at 0.5 is off", {{Gate::kInvert, 0.5f}}, {{0.5, 0.1, 0.0, 1e-6}, {0.5, 0.5, 1.0, 1e-4}}},
        {"no hold: a short burst closes at once", {{Gate::kRelease, 0.0f}},
         {{0.05, 0.5, 1.0, 1e-3}, {0.1, 0.01, 0.0, 1e-6}}},
        {"a 200 ms hold keeps it open after the burst", {{Gate::kRelease, 0.0f}, {Gate::kHold, holdFor200ms}},
         {{0.05, 0.5, 1.0, 1e-3}, {0.1, 0.01, 1.0, 1e-3}, {0.1, 0.01, 0.0, 1e-6}}},
        {"output gain 1 is x 15.85", {{Gate::kGain, 1.0f}}, {{0.5, 0.5, std::pow(10.0, 1.2), 1e-3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new gate for each case, so that neither settings nor an open state leak into the next
        // one.
        Gate g;
        prepare(g, c.settings);
        checkSegments(g, c.segments);
    }
}

// The ramps cover 99% of a step in their time: p^3 x 1.499 + 0.001 seconds.
TEST(Dynamics, AStepReaches99PercentAfterItsTime)
{
    struct Case {
        const char* what;
        std::function<std::vector<float>(float p)> gains; // the gain at every sample of the step
        bool rising;
        float p;
    };
    // Builds a function that returns the gate's gain curve for a given p, for the opening ramp or
    // the closing one. Both signals last 2 s, which leaves room for the longest ramp tested.
    auto gateGains = [](int32_t parameter, bool open) {
        return [parameter, open](float p) {
            Gate g;
            // When the release is measured, the attack is set to 0, its shortest time, so the gate
            // is fully open long before the level drops.
            prepare(g, {{parameter, p}, {Gate::kAttack, parameter == Gate::kAttack ? p : 0.0f}});
            const size_t n = size_t(2.0 * kRate);
            Stereo x{std::vector<float>(n, 0.5f), std::vector<float>(n, 0.5f)};
            if (!open) { // open first, then a level well below the closing threshold
                // The output is dropped; this run is only there to leave g open. The signal is
                // passed by value, so x still holds its 0.5 afterwards and can be refilled.
                runInPlace(g, x);
                std::fill(x.left.begin(), x.left.end(), 0.01f);
                x.right = x.left;
            }
            Stereo y = runInPlace(g, x);
            for (size_t i = 0; i < n; ++i)
                y.left[i] /= x.left[i];
            return y.left;
        };
    };
    // The input is so quiet that there is nothing to reduce, so the gain climbing from its reset
    // state to 1 shows the release ramp alone.
    auto compressorRelease = [](float p) {
        Compressor c;
        prepare(c, {{Compressor::kRelease, p}, {Compressor::kThreshold, 1.0f}});
        const size_t n = size_t(2.0 * kRate);
        Stereo x{std::vector<float>(n, 1e-6f), std::vector<float>(n, 1e-6f)};
        Stereo y = runInPlace(c, x);
        for (float& v : y.left)
            v /= 1e-6f;
        return y.left;
    };
    const Case cases[] = {
        {"gate attack", gateGains(Gate::kAttack, true), true, 0.5f},
        {"gate attack, shortest", gateGains(Gate::kAttack, true), true, 0.1f},
        {"gate release", gateGains(Gate::kRelease, false), false, 0.6f},
        {"compressor release from reset", compressorRelease, true, 0.5f},
        {"compressor release, long", compressorRelease, true, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> gain = c.gains(c.p);
        // For p = 0.5 this is 0.125 x 1.499 + 0.001 = 0.1884 s, or about 8307 samples; for p = 0.1
        // it is about 110.
        const double expected = (c.p * c.p * c.p * 1.499 + 0.001) * kRate;
        // The step starts where the gain first moves; 99% is 0.99 rising or 0.01 falling.
        size_t start = 0;
        // Skips any flat stretch before the ramp, so a delay before the gain moves is not counted
        // as ramp time.
        while (start + 1 < gain.size() && (c.rising ? gain[start + 1] <= gain[start] : gain[start + 1] >= gain[start]))
            ++start;
        size_t reached = start;
        // If the gain never gets there, the count runs to the end of the buffer and misses the
        // expected figure, so the check below still fails.
        while (reached < gain.size() && (c.rising ? gain[reached] < 0.99f : gain[reached] > 0.01f))
            ++reached;
        EXPECT_NEAR(double(reached - start), expected, 3.0) << "start " << start;
    }
}

// At ratio 0 the output has to equal the input on each band path, which means the split bands add
// up to the original again and the gain setting of 0.3 does not show.
TEST(Compressor, RatioZeroPassesEveryPathAndAnEmptyBandLeavesTheOutputAsItIs)
{
    struct Case {
        const char* what;
        float low, high;
        bool processed;
    };
    const Case cases[] = {
        {"full band", 0.0f, 1.0f, true},
        {"above the low corner", 0.3f, 1.0f, true},
        {"below the high corner", 0.0f, 0.4f, true},
        {"between the corners", 0.1f, 0.6f, true},
        {"low at high", 0.5f, 0.5f, false},
        {"low above high", 0.7f, 0.2f, false},
    };
    for (const Case& c : cases) {
        for (float ratio : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << c.what << ", ratio " << ratio);
            Compressor comp;
            prepare(comp, {{Compressor::kLow, c.low}, {Compressor::kHigh, c.high}, {Compressor::kRatio, ratio},
                           {Compressor::kThreshold, 0.0f}, {Compressor::kGain, 0.3f}});
            const size_t n = 8192;
            const std::vector<float> in = sine(440.0, 0.9, n);
            // The outputs start at 0.25, a value that tells an output left alone from one that was
            // cleared or overwritten with the input.
            std::vector<float> outL(n, 0.25f), outR(n, 0.25f);
            for (size_t at = 0; at < n; at += kBlock) {
                // Input and output are separate buffers here, unlike in runInPlace. The samples in
                // the input are compared against later, so the test relies on process not writing
                // to them.
                float* input[2] = {const_cast<float*>(in.data()) + at, const_cast<float*>(in.data()) + at};
                float* output[2] = {outL.data() + at, outR.data() + at};
                comp.process(output, input, kBlock, 0);
            }
            double largestChange = 0.0;
            for (size_t i = 0; i < n; ++i)
                largestChange = std::max(largestChange, double(std::fabs(outL[i] - (c.processed ? in[i] : 0.25f))));
            if (!c.processed || ratio == 0.0f)
                EXPECT_LT(largestChange, 2e-6);
            else
                EXPECT_GT(largestChange, 0.1) << "compresses";
            EXPECT_EQ(outL, outR);
        }
    }
}

// Tones inside the band are compressed, tones outside pass at their level.
TEST(Compressor, OnlyTheBandBetweenTheCornersIsCompressed)
{
    struct Case {
        const char* what;
        float low, high;
        double hz;
        bool compressed;
    };
    const Case cases[] = {
        {"full band, low tone", 0.0f, 1.0f, 100.0, true},
        {"full band, high tone", 0.0f, 1.0f, 8000.0, true},
        {"above 2 kHz, low tone", 0.3f, 1.0f, 100.0, false},
        {"above 2 kHz, high tone", 0.3f, 1.0f, 8000.0, true},
        {"below 350 Hz, low tone", 0.0f, 0.05f, 100.0, true},
        {"below 350 Hz, high tone", 0.0f, 0.05f, 8000.0, false},
        {"350 Hz to 3.5 kHz, inside", 0.05f, 0.5f, 1000.0, true},
        {"350 Hz to 3.5 kHz, below", 0.05f, 0.5f, 60.0, false},
        {"350 Hz to 3.5 kHz, above", 0.05f, 0.5f, 15000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compressor comp;
        prepare(comp, {{Compressor::kLow, c.low}, {Compressor::kHigh, c.high}, {Compressor::kThreshold, 0.3f}});
        // One second of tone, of which toneAmplitude reads the last quarter, so the first 0.75 s
        // is left for the filters and the gain to settle.
        const Stereo x{sine(c.hz, 0.5, size_t(kRate)), sine(c.hz, 0.5, size_t(kRate))};
        const double gain = toneAmplitude(runInPlace(comp, x).left, c.hz) / 0.5;
        // Compressed means more than 6 dB down and passed means within 1 dB, a wide gap that
        // leaves room for filter slopes near the corners.
        if (c.compressed)
            EXPECT_LT(gain, 0.5);
        else
            EXPECT_NEAR(decibels(gain), 0.0, 1.0);
    }
}

// The follower's target never falls below just under 1e-4, however loud the band.
TEST(Compressor, AFullScaleSignalAtTheLowestThresholdHoldsTheGainAtItsFloor)
{
    Compressor comp;
    prepare(comp, {{Compressor::kThreshold, 0.0f}, {Compressor::kAttack, 0.5f}, {Compressor::kRelease, 0.0f}});
    const size_t n = size_t(kRate);
    const Stereo y = runInPlace(comp, {std::vector<float>(n, 1.0f), std::vector<float>(n, -1.0f)});
    const double floor = std::pow(10.0, Compressor::kGainFloorExponent);
    // With ratio 1 and no make-up the output is the gain itself.
    const double lowest = *std::min_element(y.left.begin() + 1, y.left.end());
    // The two bounds work together: this one catches a dip below the floor at any point after the
    // first sample, the next one a gain that stops short of it.
    EXPECT_GE(lowest, floor * (1.0 - 1e-6));
    EXPECT_LT(y.left.back(), floor * 1.05) << "settles at the floor";
    // The channels are fed 1 and -1, so exact mirror images show that one gain serves both and
    // that polarity does not affect it.
    EXPECT_EQ(y.right.back(), -y.left.back());
}

} // namespace
} // namespace orvan::inserts
