/*
 * Checks the sine oscillator against std::sin and the pair of cross-fed delay lines for timing,
 * bounds and parameter curves. The audio tests set depths, delays and feedback first and then
 * process in place. The bounds test raises the sample rate after those settings, because the
 * lengths and depths must still fit the line at the new rate.
 */
#include "engine/reverb/ModulatedDelay.h"
#include "engine/reverb/SineLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvan {
namespace {

TEST(SineLfo, StartsAtItsPhaseAndRestartsOnARateChange)
{
    const struct {
        double phase;
    } cases[] = {{0.0}, {std::numbers::pi / 2}, {1.0}};
    for (const auto& c : cases) {
        SineLfo lfo(44100.0, 5.0, c.phase);
        const double w = 5.0 / 44100.0 * 2.0 * std::numbers::pi;
        // Step i returns the sine at the phase plus i increments, so the first call gives the
        // start phase itself. After setFrequency() the count begins at 0 again.
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR(lfo.step(), std::sin(c.phase + w * i), 1e-9);
        lfo.setFrequency(7.0);
        const double w7 = 7.0 / 44100.0 * 2.0 * std::numbers::pi;
        for (int i = 0; i < 10; ++i)
            ASSERT_NEAR(lfo.step(), std::sin(c.phase + w7 * i), 1e-9);
        lfo.setFrequency(-1.0); // ignored
        lfo.setSampleRate(0.5); // ignored
        EXPECT_EQ(lfo.frequency(), 7.0);
        EXPECT_EQ(lfo.sampleRate(), 44100.0);
    }
}

TEST(ModulatedDelay, WithoutDepthTheInputComesOutOneSampleLater)
{
    ModulatedDelay d;
    d.setModDepths(0.0f, 0.0f);
    d.setDelays(300.0f, 200.0f);
    d.setFeedback(0.0f, 0.9999);
    std::vector<float> a(20000, 0.0f), b(20000, 0.0f);
    a[0] = 1.0f;
    b[3] = 0.5f;
    d.process(a.data(), b.data(), a.data(), b.data(), 20000);
    const int32_t firstReturn = std::min(d.delayA(), d.delayB()); // feedback comes back after that
    for (int32_t i = 0; i < firstReturn; ++i) {
        ASSERT_EQ(a[static_cast<size_t>(i)], i == 1 ? 1.0f : 0.0f) << i;
        ASSERT_EQ(b[static_cast<size_t>(i)], i == 4 ? 0.5f : 0.0f) << i;
    }
    // The lines feed each other inverted: A's signal returns on B after B's delay length.
    EXPECT_NEAR(b[static_cast<size_t>(1 + d.delayB() + 1)], -1.0f * d.gainA(), 1e-6f);
}

TEST(ModulatedDelay, RateChangesStayInsideTheLine)
{
    const struct {
        float rate;
    } cases[] = {{96000.0f}, {192000.0f}, {768000.0f}};
    for (const auto& c : cases) {
        ModulatedDelay d;
        d.setDelays(700.0f, 770.0f);
        d.setModDepths(1.0f, 1.0f);
        d.setModRates(1.0f, 0.5f);
        d.setFeedback(0.2f, 0.99999);
        d.setSampleRate(c.rate);
        EXPECT_LE(d.delayA(), ModulatedDelay::kLineLength);
        EXPECT_LE(d.delayB(), ModulatedDelay::kLineLength);
        EXPECT_LE(d.depthA(), ModulatedDelay::kMaxDepth);
        // Set again after the rate change, so the limit is tested in the setter as well as in
        // setSampleRate().
        d.setModDepths(1.0f, 1.0f);
        EXPECT_LE(d.depthB(), ModulatedDelay::kMaxDepth);
        std::vector<float> a(70000), b(70000);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = std::sin(0.01f * static_cast<float>(i));
        d.process(a.data(), b.data(), a.data(), b.data(), 70000);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(std::isfinite(a[i]) && std::isfinite(b[i]));
    }
}

TEST(ModulatedDelay, RatesAndDepthsFollowTheirCurves)
{
    ModulatedDelay d;
    // Both curves are quadratic: 0.5 gives 0.05 + 0.25 * 19.95 = 5.0375 Hz, so 44100 / 5.0375 =
    // 8754 samples, and a depth of 0.25 * 2205 = 551.
    const struct {
        float a;
        int32_t period, depth;
    } cases[] = {
        {0.0f, 882000, 0},       // 0.05 Hz
        {1.0f, 2205, 2205},      // 20 Hz, 50 ms
        {0.5f, 8754, 551},
    };
    for (const auto& c : cases) {
        d.setModRates(c.a, c.a);
        d.setModDepths(c.a, c.a);
        EXPECT_EQ(d.periodA(), c.period) << c.a;
        EXPECT_EQ(d.depthA(), c.depth) << c.a;
    }
}

} // namespace
} // namespace orvan
