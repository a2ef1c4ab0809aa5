/*
 * Drives the trance gate tick by tick with hand-set records and checks step timing, targets, gain
 * ramps and bytes outside their ranges. A GateRun owns the record, the running state, the inputs
 * and the tempo: start() sets the state up, then run() or block() advance it. run() reads the
 * targets alone, while block() also applies the ramped gain to audio. Records are filled in before
 * start(), except where a change under a running gate is the point.
 */
#include "engine/modulation/TranceGate.h"
#include "tests/engine/TempoRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace orvan {
namespace {

using namespace preset;
using test::GateRecord;

// One tick is a millisecond, so tick counts below read as times: a 1/16 step at 120 bpm is 60000 /
// 120 / 4 = 125 ticks.
constexpr double kTicksPerSecond = 1000.0;
constexpr int kFramesPerTick = 44;

// Runs a gate as the engine does: started at a key, then per control tick one advance
// followed by the sub-block that the gate applies to.
struct GateRun {
    GateRecord record;
    TranceGateState state;
    TranceGateInputs inputs;
    double tempo = 120.0;

    void start() { TranceGate::start(state, record.data(), tempo, kTicksPerSecond); }
    // The left and right targets of every tick.
    void run(int ticks, std::vector<float>* left, std::vector<float>* right = nullptr)
    {
        for (int n = 0; n < ticks; ++n) {
            // The state moves first, so the first entry belongs to one tick after start(), not to
            // the start itself.
            TranceGate::advance(state, record.data(), tempo, kTicksPerSecond);
            float l, r;
            TranceGate::targets(state, record.data(), inputs, l, r);
            if (left)
                left->push_back(l);
            if (right)
                right->push_back(r);
        }
    }
    // Applies the gate to a block of ones after one advance; returns the block.
    std::vector<float> block(int frames = kFramesPerTick)
    {
        TranceGate::advance(state, record.data(), tempo, kTicksPerSecond);
        std::vector<float> l(frames, 1.0f), r(frames, 1.0f);
        float* pair[2] = {l.data(), r.data()};
        TranceGate::apply(pair, state, record.data(), inputs, frames);
        lastRight = r;
        return l;
    }
    std::vector<float> lastRight;
};

// Gives the index of the first tick of each new value. The comparison is exact, which suits
// targets that stay constant within a step; during a fade nearly every tick would count as a
// change.
std::vector<int> changes(const std::vector<float>& v)
{
    std::vector<int> at;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] != v[i - 1])
            at.push_back(static_cast<int>(i));
    return at;
}

TEST(TranceGate, StepsFollowTheStepLengthAndTempo)
{
    struct Case { int8_t stepIndex; double tempo; double ticksPerStep; };
    const Case cases[] = {
        {2, 120.0, 125.0},        // 1/16 at 120 bpm: 125 ms
        {1, 120.0, 62.5},         // 1/32
        {4, 120.0, 500.0},        // 1/4
        {9, 120.0, 10000.0 / 120}, // 1/16 triplet
        {2, 90.0, 15000.0 / 90},
        {2, 0.0, 125.0},          // a tempo of 0 or less counts as 120
        {2, -30.0, 125.0},
        {-5, 120.0, 31.25},       // step-length bytes held to the table
        {100, 120.0, 3000.0},
    };
    for (const Case& c : cases) {
        GateRun g;
        g.record[kGateStepLength] = c.stepIndex;
        g.record.left(0x55555555u); // even steps open
        g.tempo = c.tempo;
        g.start();
        std::vector<float> left;
        // Four and a half steps hold boundaries 1 to 4 and stop short of the fifth: at 31.25 ticks
        // a step the run is 140 ticks, with boundary 4 near 121 and boundary 5 near 152.
        g.run(static_cast<int>(c.ticksPerStep * 4.5), &left);
        const std::vector<int> at = changes(left);
        ASSERT_EQ(at.size(), 4u) << "step index " << int(c.stepIndex) << " tempo " << c.tempo;
        // The gate starts four ticks into its first step.
        for (int n = 1; n <= 4; ++n)
            EXPECT_NEAR(at[n - 1], n * c.ticksPerStep - 4.0, 1.0) << "boundary " << n << " step index "
                                                               << int(c.stepIndex) << " tempo " << c.tempo;
        EXPECT_EQ(left[0], 1.0f);
        EXPECT_EQ(left[at[0]], 0.0f);
    }
}

TEST(TranceGate, LoopStartTakesOverAfterTheLastStep)
{
    GateRun g;
    g.record[kGateLength] = 16;
    g.record[kGateLoopStart] = 8;
    g.start();
    std::vector<int> steps;
    // These 3240 ticks, plus the four the gate starts with, end six short of 26 full steps of 125,
    // so a 27th entry cannot appear.
    for (int n = 0; n < 125 * 26 - 10; ++n) {
        TranceGate::advance(g.state, g.record.data(), g.tempo, kTicksPerSecond);
        const int s = static_cast<int>(g.state.previousPosition);
        if (steps.empty() || steps.back() != s)
            steps.push_back(s);
    }
    const std::vector<int> want = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9};
    EXPECT_EQ(steps, want);
}

TEST(TranceGate, TargetsFollowMixWidthAndStereo)
{
    struct Case { int8_t mix, width, stereo; uint32_t left, right; float mixMod, widthMod; float wantL, wantR; };
    // The factor is about 1/127, so byte 64 gives 0.504 and the closed level is 1 - 0.504 = 0.496.
    const float h64 = 1.0f - 64 * 0.007874016f;
    // Each row is read for one tick in step 0, so only bit 0 of the patterns counts. A mixMod of
    // -2 on mix 127 gives the result of mix 0, and a widthMod of 2 on width 0 that of width 127.
    const Case cases[] = {
        {127, 127, 1, 1, 0, 0, 0, 1.0f, 0.0f},         // the clear side closes fully
        {127, 127, 1, 0, 1, 0, 0, 0.0f, 1.0f},
        {127, 0, 1, 1, 0, 0, 0, 1.0f, 1.0f},           // no width: the clear side opens with the other
        {127, 64, 1, 1, 0, 0, 0, 1.0f, h64},
        {127, 127, 0, 0, 1, 0, 0, 0.0f, 0.0f},         // mono ignores the right pattern
        {127, 127, 0, 1, 0, 0, 0, 1.0f, 1.0f},
        {64, 127, 1, 0, 0, 0, 0, h64, h64},            // both clear: the mix sets the closed level
        {0, 127, 1, 0, 0, 0, 0, 1.0f, 1.0f},           // no mix: always open
        {127, 127, 1, 0, 0, -2.0f, 0, 1.0f, 1.0f},     // modulation is clamped with the byte
        {127, 0, 1, 1, 0, 0, 2.0f, 1.0f, 0.0f},
        {127, 127, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        GateRun g;
        g.record[kGateMix] = c.mix;
        g.record[kGateWidth] = c.width;
        g.record[kGateStereo] = c.stereo;
        g.record.left(c.left);
        g.record.right(c.right);
        g.inputs.mixMod = c.mixMod;
        g.inputs.widthMod = c.widthMod;
        g.start();
        std::vector<float> l, r;
        g.run(1, &l, &r);
        EXPECT_NEAR(l[0], c.wantL, 1e-6) << "mix " << int(c.mix) << " width " << int(c.width);
        EXPECT_NEAR(r[0], c.wantR, 1e-6) << "mix " << int(c.mix) << " width " << int(c.width);
    }
}

TEST(TranceGate, DelayHoldsTheGateOpenThenFadeInBringsTheGatingIn)
{
    GateRun bites;
    bites.start();
    std::vector<float> l;
    bites.run(1, &l);
    EXPECT_EQ(l[0], 0.0f); // no delay, no fade-in: closed from the first step

    GateRun g;
    g.record[kGateDelay] = 3;  // 60 / 120 bpm = 500 ticks
    g.record[kGateFadeIn] = 3; // then 500 ticks of fade-in
    g.start();
    l.clear();
    // Covers 500 ticks of delay, 500 of fade-in and 200 of full gating. The pattern is closed, so
    // the target falls from 1 to 0 across the fade and index 750 lies halfway, at 0.5.
    g.run(1200, &l);
    for (int n : {0, 250, 497})
        EXPECT_EQ(l[n], 1.0f) << n;
    EXPECT_NEAR(l[750], 0.5f, 0.01f);
    EXPECT_LT(l[900], l[800]);
    EXPECT_EQ(l[1100], 0.0f);
}

TEST(TranceGate, ShuffleDelaysTheOffBeatsOfSwingingStepLengths)
{
    struct Case { int8_t stepIndex; double ticksPerStep; double secondBoundary; };
    const Case cases[] = {
        {2, 125.0, 1.5},  // 1/16: the off-beat step starts half a step late
        {3, 250.0, 1.0},  // 1/8 does not swing
        {4, 500.0, 1.0},
    };
    for (const Case& c : cases) {
        GateRun g;
        g.record[kGateStepLength] = c.stepIndex;
        g.record.left(0x55555555u);
        // A shuffle of 127 moves just the off-beat: at 1/16 the first change comes near 1.5 * 125
        // - 4 = 183.5 ticks and the second stays near 250 - 4 = 246, so the pair of steps keeps
        // its length.
        g.inputs.globalShuffle = 127;
        g.start();
        std::vector<float> left;
        g.run(static_cast<int>(c.ticksPerStep * 2.5), &left);
        const std::vector<int> at = changes(left);
        ASSERT_EQ(at.size(), 2u) << int(c.stepIndex);
        EXPECT_NEAR(at[0], c.secondBoundary * c.ticksPerStep - 4, 1.0) << int(c.stepIndex);
        EXPECT_NEAR(at[1], 2 * c.ticksPerStep - 4, 1.0) << int(c.stepIndex);
    }
}

TEST(TranceGate, AnOpenPatternPassesTheSignalUnchanged)
{
    GateRun g;
    g.record.left(0xFFFFFFFFu);
    g.record.right(0xFFFFFFFFu);
    g.record[kGateStereo] = 1;
    g.start();
    // Ten blocks are 440 frames. At 0.0075 a frame, the steepest slope in the contour test below,
    // a rise from 0 to 1 takes 134.
    for (int n = 0; n < 10; ++n)
        g.block(); // the gain ramps up from its cleared state
    const std::vector<float> l = g.block();
    for (float x : l)
        ASSERT_EQ(x, 1.0f);
    for (float x : g.lastRight)
        ASSERT_EQ(x, 1.0f);
}

TEST(TranceGate, GainRampsLinearlyAtTheContourSlope)
{
    struct Case { int8_t contour; float rampFactor; float slope; };
    // Contour 0 keeps 0.005 of the full slope, and rampFactor multiplies the result. The steepest
    // row reaches 40 * 0.0075 = 0.3 within the block, well below the target of 1, so no ramp
    // flattens out early.
    const Case cases[] = {
        {127, 1.0f, 0.0075f},
        {0, 1.0f, 0.0075f * 0.005f},
        {0, 2.0f, 0.0075f * 0.005f * 2},
        {127, 0.5f, 0.0075f * 0.5f},
    };
    for (const Case& c : cases) {
        GateRun g;
        g.record.left(0xFFFFFFFFu);
        g.record[kGateContour] = c.contour;
        g.inputs.rampFactor = c.rampFactor;
        g.start();
        const std::vector<float> l = g.block(40);
        // Sample 0 is still at gain 0: the gain is used first and stepped afterwards, which is why
        // the state ends at 40 slopes while the last sample has 39.
        for (int i = 0; i < 40; ++i)
            ASSERT_NEAR(l[i], i * c.slope, 1e-6) << "contour " << int(c.contour) << " sample " << i;
        EXPECT_NEAR(g.state.gainLeft, 40 * c.slope, 1e-6);
    }
}

TEST(TranceGate, SettledGainsZeroPassOrScaleTheBlock)
{
    struct Case { int8_t mix; float want; };
    const Case cases[] = {{127, 0.0f}, {0, 1.0f}, {64, 1.0f - 64 * 0.007874016f}};
    for (const Case& c : cases) {
        GateRun g;
        g.record[kGateMix] = c.mix;
        g.start();
        float l, r;
        // The target is read straight after start() and copied into both gains, so that block()
        // finds nothing to ramp and each outcome shows from the first sample: silence, the input
        // itself, or the input times 0.496.
        TranceGate::targets(g.state, g.record.data(), g.inputs, l, r);
        g.state.gainLeft = g.state.gainRight = l; // settled on the target
        const std::vector<float> out = g.block(8);
        for (float x : out)
            ASSERT_EQ(x, c.want) << int(c.mix);
    }
}

TEST(TranceGate, BytesOutsideTheirRangesNeverMoveTheGateOffItsPattern)
{
    struct Case { int8_t length, loopStart, stepIndex, delay, fadeIn; int wantLength; };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1},      // an empty pattern is one step long
        {-7, 0, 0, 0, 0, 1},
        {40, 0, 0, 0, 0, 32},    // at most 32 steps
        {127, 100, 0, 0, 0, 32},
        {16, 16, 0, 0, 0, 16},   // a loop start at or past the length
        {16, 90, 0, 0, 0, 16},
        {16, -4, 0, 0, 0, 16},
        {8, 0, 127, 120, -9, 8}, // fade and step bytes past their tables
        {8, 0, -128, -1, 100, 8},
    };
    for (const Case& c : cases) {
        GateRun g;
        g.record[kGateLength] = c.length;
        g.record[kGateLoopStart] = c.loopStart;
        g.record[kGateStepLength] = c.stepIndex;
        g.record[kGateDelay] = c.delay;
        g.record[kGateFadeIn] = c.fadeIn;
        EXPECT_EQ(TranceGate::length(g.record.data()), c.wantLength);
        // A loop start equal to the length would send the wrap to a step outside the pattern.
        EXPECT_LT(TranceGate::loopStart(g.record.data()), c.wantLength);
        g.start();
        // At the shortest step, 31.25 ticks, this is 640 steps, or 20 passes through a 32-step
        // pattern, so wraps are covered many times.
        for (int n = 0; n < 20000; ++n) {
            const std::vector<float> l = g.block(4);
            ASSERT_GE(g.state.position, 0.0f);
            ASSERT_LT(g.state.position, static_cast<float>(c.wantLength)) << "length " << int(c.length);
            ASSERT_TRUE(std::isfinite(l[3]));
            ASSERT_GE(g.state.delayRamp, 0.0f);
            ASSERT_GE(g.state.fadeInRamp, 0.0f);
        }
    }
}

TEST(TranceGate, ShorteningThePatternUnderARunningGateFoldsThePositionBack)
{
    struct Case { int8_t newLength, newLoop; };
    const Case cases[] = {{4, 0}, {4, 2}, {1, 0}, {3, 7}};
    for (const Case& c : cases) {
        GateRun g;
        g.record[kGateLength] = 32;
        g.record[kGateStepLength] = 0; // 1/64: 31.25 ticks a step
        g.start();
        // 928 ticks plus the initial four, at 31.25 a step, put the position near 29.8, beyond
        // each new length in the table.
        g.run(29 * 32, nullptr); // near step 29
        ASSERT_GT(g.state.position, 28.0f);
        // The record changes without a new start(), so the state still holds a position past the
        // new end and the next advance has to bring it back.
        g.record[kGateLength] = c.newLength;
        g.record[kGateLoopStart] = c.newLoop;
        g.block(); // applies with the old previous position: still inside the 32 pattern bits
        g.block();
        EXPECT_LT(g.state.position, c.newLength);
        // The fold lands in the looped part: with length 4 and loop start 2, between 2 and 4. For
        // the row {3, 7} the bound is the loop start as TranceGate limits it, not the raw byte.
        EXPECT_GE(g.state.position, TranceGate::loopStart(g.record.data()));
        EXPECT_LT(g.state.previousPosition, 32.0f);
    }
}

} // namespace
} // namespace orvan
