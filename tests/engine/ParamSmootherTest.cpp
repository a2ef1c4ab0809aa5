/*
 * Checks a per-voice parameter smoother against closed-form results. The tests pin down its
 * coefficient, which follows from glide time and control rate, then drive single voices tick by
 * tick through jump, glide and settling. Reset voices, voice numbers out of range and a smoother
 * with no rates set have their own expected results. The reference for follow is a second smoother
 * fed the same inputs through processValue.
 */
#include "engine/control/ParamSmoother.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvan {
namespace {

// One control tick at the rates set below: 44000 / 1000 = 44 samples.
constexpr int kSamplesPerTick = 44;

ParamSmoother* configured(ParamSmoother& s)
{
    s.setVoiceCount(4);
    s.setSampleRate(44000.0f);
    s.setControlRate(1000.0f);
    return &s;
}

TEST(ParamSmoother, CoefficientLeavesOne256thAfterTheGlideTime)
{
    struct Case { float seconds; float rate; };
    for (const Case& c : {Case{0.05f, 1000.0f}, Case{0.2f, 1000.0f}, Case{0.05f, 250.0f}}) {
        ParamSmoother s("s", c.seconds);
        EXPECT_EQ(s.coefficient(), 1.0f); // the time counts from the first rate change
        s.setControlRate(c.rate);
        // 0.05 s at 1000 ticks a second is 50 ticks, which gives a coefficient of about 0.105; at
        // 250 it is 12.5, so the tick count need not be whole.
        const float ticks = c.seconds * c.rate;
        EXPECT_NEAR(s.coefficient(), 1.0 - std::pow(1.0 / 256.0, 1.0 / ticks), 1e-6);
        EXPECT_NEAR(std::pow(1.0f - s.coefficient(), ticks), 1.0f / 256.0f, 1e-5f);
        EXPECT_NEAR(s.settleTicks(), ticks, 0.01f);
    }
}

TEST(ParamSmoother, UnnamedSmoothersCountUpAcrossInstances)
{
    ParamSmoother a(nullptr, 0.05f), b(nullptr, 0.05f), named("cut", 0.05f);
    ASSERT_EQ(std::strncmp(a.name(), "MFlt", 4), 0);
    // The count runs on across instances, so the test compares two neighbours instead of expecting
    // fixed numbers.
    EXPECT_EQ(std::stoi(b.name() + 4), std::stoi(a.name() + 4) + 1);
    EXPECT_STREQ(named.name(), "cut");
}

TEST(ParamSmoother, NewVoiceJumpsThenGlidesAndSettlesShortOfTheTarget)
{
    ParamSmoother s("s", 0.05f);
    configured(s);
    EXPECT_EQ(s.processValue(0.5f, 1, kSamplesPerTick), 0.5f);
    EXPECT_FLOAT_EQ(s.current(1), 0.5f);

    // A change glides: after the 50-tick glide time 1/256 of it is left.
    for (int t = 0; t < 50; ++t)
        s.processValue(1.0f, 1, kSamplesPerTick);
    EXPECT_NEAR(s.current(1), 1.0f - 0.5f / 256.0f, 1e-5f);
    // The settle length has passed: the input comes back exactly, the stored value stays put.
    const float settled = s.current(1);
    EXPECT_EQ(s.processValue(1.0f, 1, kSamplesPerTick), 1.0f);
    EXPECT_EQ(s.current(1), settled);

    // After resetVoice the first differing value jumps; an equal one keeps the glide state.
    s.resetVoice(1);
    EXPECT_EQ(s.processValue(1.0f, 1, kSamplesPerTick), 1.0f);
    EXPECT_EQ(s.current(1), settled);
    s.resetVoice(1);
    EXPECT_EQ(s.processValue(0.25f, 1, kSamplesPerTick), 0.25f);
    EXPECT_FLOAT_EQ(s.current(1), 0.25f);
}

TEST(ParamSmoother, FollowIsProcessValueThenTheStoredValue)
{
    ParamSmoother a("a", 0.05f), b("b", 0.05f);
    configured(a);
    configured(b);
    // Jump, glide, settle, a new target mid-glide, a restarted voice, an unchanged input.
    struct Step { float x; bool resetFirst; };
    std::vector<Step> steps;
    // Sixty ticks outlast the 50-tick glide, so each level also runs in the settled state.
    for (float x : {0.5f, 0.0f, 1.0f})
        for (int t = 0; t < 60; ++t)
            steps.push_back({x, false});
    steps.push_back({0.25f, true});
    steps.push_back({0.25f, true});
    steps.push_back({0.75f, false});
    for (size_t n = 0; n < steps.size(); ++n) {
        if (steps[n].resetFirst) {
            a.resetVoice(2);
            b.resetVoice(2);
        }
        b.processValue(steps[n].x, 2, kSamplesPerTick);
        const float followed = a.follow(steps[n].x, 2, kSamplesPerTick);
        // Bit patterns tell 0.0 from -0.0, which a float comparison would treat as equal.
        ASSERT_EQ(std::bit_cast<uint32_t>(followed), std::bit_cast<uint32_t>(b.current(2))) << "step " << n;
        ASSERT_EQ(a.current(2), b.current(2));
    }
    // Valid voices are 0 to 3. processValue hands the input back for a voice out of range, but
    // follow returns 0.
    EXPECT_EQ(a.follow(0.3f, 4, kSamplesPerTick), 0.0f) << "a voice without a record";
}

TEST(ParamSmoother, UnconfiguredRatesFollowAtOnceAndBadVoicesPassThrough)
{
    ParamSmoother s("s", 0.05f);
    s.setVoiceCount(2);
    s.processValue(0.1f, 0, kSamplesPerTick);
    // With no rate set the coefficient is still 1, so one tick covers the whole change from 0.1 to
    // 0.9.
    EXPECT_EQ(s.processValue(0.9f, 0, kSamplesPerTick), 0.9f);
    EXPECT_EQ(s.processValue(0.3f, 2, kSamplesPerTick), 0.3f);
    EXPECT_EQ(s.processValue(0.3f, -1, kSamplesPerTick), 0.3f);
    s.setVoiceCount(0);
    EXPECT_EQ(s.processValue(0.7f, 0, kSamplesPerTick), 0.7f);
}

} // namespace
} // namespace orvan
