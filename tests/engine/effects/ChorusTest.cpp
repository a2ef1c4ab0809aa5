#include "InsertTestSignals.h"
#include "engine/aggregates/EffectSlot.h"
#include "engine/effects/Chorus.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvan::inserts {
namespace {

std::unique_ptr<Chorus> activeChorus(Chorus::Mode mode, int32_t block = 256)
{
    auto c = std::make_unique<Chorus>(mode);
    c->setSampleRate(kRate);
    c->setBlockSize(block);
    EXPECT_TRUE(c->activate());
    return c;
}

TEST(Chorus, EachSlotUnitStartsInItsOwnMode)
{
    EffectSlot slot;
    EXPECT_EQ(slot.chorus.value(Chorus::kMode), Chorus::kStereoChorus);
    EXPECT_EQ(slot.flanger.value(Chorus::kMode), Chorus::kStereoFlanger);
    EXPECT_EQ(slot.ensemble.value(Chorus::kMode), Chorus::kEnsemble);
    for (Chorus* c : {&slot.chorus, &slot.flanger, &slot.ensemble})
        EXPECT_STREQ(c->name(), "chorus");
}

TEST(Chorus, ModeTwoLeavesTheDestinationUnchanged)
{
    auto c = activeChorus(Chorus::kOff);
    Stereo in(noise(2000, 1), noise(2000, 2)), out(2000, 0.3f);
    c->process(out.pair(), in.pair(), 2000, 0);
    EXPECT_EQ(out.left, std::vector<float>(2000, 0.3f));
    EXPECT_EQ(out.right, std::vector<float>(2000, 0.3f));
}

// The "both" values start equal to the left side's, not the right's: setting one to its
// start value while active must still reach both sides.
TEST(Chorus, BothSideValuesReachBothSidesEvenWhenTheirOwnSlotHoldsThem)
{
    struct Case {
        Chorus::Parameter both, left, right;
    };
    const Case cases[] = {
        {Chorus::kBothDelays, Chorus::kLeftDelay, Chorus::kRightDelay},
        {Chorus::kBothRates, Chorus::kLeftRate, Chorus::kRightRate},
        {Chorus::kBothDepths, Chorus::kLeftDepth, Chorus::kRightDepth},
    };
    for (const Case& c : cases) {
        auto chorus = activeChorus(Chorus::kStereoChorus);
        const float start = chorus->value(c.both);
        ASSERT_NE(chorus->value(c.right), start);
        chorus->setParameter(c.both, start);
        EXPECT_EQ(chorus->value(c.left), start);
        EXPECT_EQ(chorus->value(c.right), start);
    }
}

// A mode sets the pairs' phases apart: pair g of v starts at g / (2 v) and its right line at
// (phase offset + 1) times that. A reset does the same but without the offset above mode 2.
TEST(Chorus, ModesAndResetsSpreadTheSweepPhases)
{
    struct Case {
        const char* what;
        Chorus::Mode mode;
        float offset;
        bool reset;
        float phases[Chorus::kLines];
    };
    const Case cases[] = {
        {"stereo chorus", Chorus::kStereoChorus, 1.0f, false, {0, 0, 0.25f, 0.5f, 0, 0}},
        {"mono chorus", Chorus::kMonoChorus, 1.0f, false, {0, 0, 0.25f, 0.5f, 0, 0}},
        {"stereo chorus, reset", Chorus::kStereoChorus, 1.0f, true, {0, 0, 0.25f, 0.5f, 0, 0}},
        {"offset 0.5, reset", Chorus::kStereoChorus, 0.5f, true, {0, 0, 0.25f, 0.375f, 0, 0}},
        {"offset 3 wraps, reset", Chorus::kMonoChorus, 3.0f, true, {0, 0, 0.25f, 0.0f, 0, 0}},
        {"ensemble", Chorus::kEnsemble, 1.0f, false, {0, 0, 1.0f / 6, 1.0f / 3, 1.0f / 3, 2.0f / 3}},
        {"ensemble, reset", Chorus::kEnsemble, 1.0f, true, {0, 0, 1.0f / 6, 1.0f / 6, 1.0f / 3, 1.0f / 3}},
        {"flanger, reset", Chorus::kStereoFlanger, 1.0f, true, {0, 0, 0.25f, 0.25f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chorus chorus(Chorus::kOff);
        chorus.setParameter(Chorus::kPhaseOffset, c.offset);
        chorus.setParameter(Chorus::kMode, static_cast<float>(c.mode));
        chorus.setSampleRate(kRate);
        ASSERT_TRUE(chorus.activate());
        if (c.reset)
            chorus.reset();
        for (int i = 0; i < Chorus::kLines; ++i)
            EXPECT_NEAR(chorus.linePhase(i), c.phases[i], 1e-6f) << "line " << i;
    }
}

// Fed a ramp, a line echoes the ramp's value d samples ago exactly, so the delay is the ramp
// minus the output. Its sweep q (2 - q), q = |2 phase - 1|, is a rounded triangle: a third of
// the time in the top tenth of its range (a triangle spends a tenth there), a twentieth in
// the bottom tenth.
TEST(Chorus, TheSweepIsARoundedTriangle)
{
    auto c = activeChorus(Chorus::kStereoFlanger);
    c->setParameter(Chorus::kBothFeedbacks, 0.0f);
    c->setParameter(Chorus::kBothDepths, 1.0f);
    c->setParameter(Chorus::kBothRates, 1.0f); // 1.01 Hz
    c->setDryWet(0.0f, 1.0f);
    const size_t period = static_cast<size_t>(kRate / 1.01);
    const size_t frames = 3 * period;
    std::vector<float> ramp(frames);
    for (size_t i = 0; i < frames; ++i)
        ramp[i] = static_cast<float>(i);
    Stereo in(ramp, ramp), out(frames);
    for (size_t at = 0; at < frames; at += 256) {
        float* i[2] = {in.left.data() + at, in.right.data() + at};
        float* o[2] = {out.left.data() + at, out.right.data() + at};
        c->process(o, i, static_cast<int32_t>(std::min<size_t>(256, frames - at)), 0);
    }
    std::vector<double> delay;
    for (size_t i = frames - period; i < frames; ++i)
        delay.push_back(double(ramp[i]) - out.left[i]);
    const auto [lo, hi] = std::minmax_element(delay.begin(), delay.end());
    const double range = *hi - *lo;
    // 30 ms lines: depth 0.05 x 1,323 samples over an offset of 0.05 x 1,323; the delay's
    // 0.1-s glide rounds the turn at the bottom a little.
    EXPECT_NEAR(range, 0.05 * 1323, 0.1 * 0.05 * 1323);
    EXPECT_NEAR(*lo, 0.05 * 1323, 5.0);
    const double top = double(std::count_if(delay.begin(), delay.end(), [&](double d) { return d > *hi - 0.1 * range; }));
    const double bottom = double(std::count_if(delay.begin(), delay.end(), [&](double d) { return d < *lo + 0.1 * range; }));
    EXPECT_NEAR(top / double(period), 0.316, 0.04);
    EXPECT_NEAR(bottom / double(period), 0.051, 0.03);
}

// Blocks longer than the work buffer are processed in pieces with the same result.
TEST(Chorus, TheWorkBufferFollowsTheBlockSize)
{
    auto c = activeChorus(Chorus::kEnsemble, 256);
    const float* first = c->workBuffer();
    EXPECT_EQ(c->workFrames(), 256);
    c->setBlockSize(256);
    EXPECT_EQ(c->workBuffer(), first) << "an unchanged size keeps the buffer";
    c->setBlockSize(1024);
    EXPECT_EQ(c->workFrames(), 1024);
    c->setBlockSize(100);
    EXPECT_EQ(c->workFrames(), 100);

    auto whole = activeChorus(Chorus::kEnsemble, 3000);
    Stereo a(noise(3000, 1), noise(3000, 2)), b = a;
    c->process(a.pair(), a.pair(), 3000, 0);
    whole->process(b.pair(), b.pair(), 3000, 0);
    EXPECT_LT(maxDifference(a.left, b.left), 1e-6);
    EXPECT_LT(maxDifference(a.right, b.right), 1e-6);
}

// Routing: which input reaches which output, at full wet.
TEST(Chorus, EachModeRoutesItsLines)
{
    struct Case {
        Chorus::Mode mode;
        bool leftReachesRight; // a left-only input is heard on the right
    };
    const Case cases[] = {
        {Chorus::kMonoChorus, true}, {Chorus::kStereoChorus, false}, {Chorus::kEnsemble, true},
        {Chorus::kMonoFlanger, true}, {Chorus::kStereoFlanger, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto chorus = activeChorus(c.mode);
        chorus->setDryWet(0.0f, 1.0f);
        Stereo io(tone(300.0, 4000, 0.5), std::vector<float>(4000, 0.0f));
        chorus->process(io.pair(), io.pair(), 4000, 0);
        EXPECT_GT(rms(io.left, 2000), 0.05);
        if (c.leftReachesRight)
            EXPECT_GT(rms(io.right, 2000), 0.05);
        else
            EXPECT_LT(rms(io.right, 2000), 1e-9);
    }
}

// The activation needs a sample rate; one asked for before it completes when the rate comes.
TEST(Chorus, AnActivationWithoutARateCompletesWhenTheRateArrives)
{
    Chorus c;
    EXPECT_FALSE(c.activate());
    EXPECT_FALSE(c.isActive());
    c.setSampleRate(kRate);
    EXPECT_TRUE(c.isActive());
    c.deactivate();
    c.setSampleRate(48000.0f);
    EXPECT_FALSE(c.isActive());
}

} // namespace
} // namespace orvan::inserts
