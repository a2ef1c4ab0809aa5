/*
 * Drives single envelope voices tick by tick and compares state and level with closed formulas for
 * the segments. The fixture picks a control rate that turns segment parameters into easily counted
 * ticks; a test then sets parameters, starts a voice with noteOn, advances it and may end it with
 * noteOff. Parameters stay set until changed, so later steps within a test build on earlier ones.
 * Sustain is given as a parameter whose square is the level reached.
 */
#include "engine/control/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace orvan {
namespace {

using P = Envelope::Parameter;

// 1,000 ticks per second and a time scale of 1: a segment parameter x lasts x^3 seconds.
class EnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.setControlRate(1000.0f);
        env.setParameter(P::kTimeScale, 1.0f);
        // With no release time a note-off ends the voice at once, unless a test sets a release of
        // its own.
        env.setParameter(P::kRelease, 0.0f);
    }
    void set(std::initializer_list<std::pair<P, float>> values)
    {
        for (auto [p, v] : values)
            env.setParameter(p, v);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            env.tick(0);
    }
    Envelope env;
};

TEST_F(EnvelopeTest, StartStateFollowsTheFirstNonZeroSegment)
{
    struct Case { float delay, attack, hold, decay, sustain; Envelope::State state; float level; };
    // The zeros grow from the left, so each row starts one segment later. Skipping the attack puts
    // the level at 1 straight away, even in the last row: its sustain level of 0.25 is only taken
    // at the next tick.
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, Envelope::kDelaying, 0.0f},
        {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, Envelope::kAttacking, 0.0f},
        {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, Envelope::kHolding, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, Envelope::kDecaying, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.5f, 1.0f, Envelope::kSustaining, 1.0f}, // full sustain skips decay
        {0.0f, 0.0f, 0.0f, 0.0f, 0.5f, Envelope::kSustaining, 1.0f},
    };
    for (const Case& c : cases) {
        set({{P::kDelay, c.delay}, {P::kAttack, c.attack}, {P::kHold, c.hold}, {P::kDecay, c.decay},
             {P::kSustain, c.sustain}});
        env.noteOn(0);
        EXPECT_EQ(env.state(0), c.state);
        EXPECT_EQ(env.level(0), c.level);
        EXPECT_TRUE(env.isVoiceActive(0));
    }
}

TEST_F(EnvelopeTest, LinearAndCurvedAttackMatchTheirClosedForms)
{
    for (float curve : {0.0f, 0.7f, 3.0f}) {
        for (bool curved : {false, true}) {
            set({{P::kAttack, 1.0f}, {P::kHold, 0.0f}, {P::kDecay, 0.0f}, {P::kSustain, 1.0f},
                 {P::kCurvedAttack, curved ? 1.0f : 0.0f}, {P::kAttackCurve, curve}});
            env.noteOn(0);
            // The samples fall at ticks 1, 112, 223 and so on up to 889, which stays inside the
            // 1,000-tick attack.
            for (int n = 1; n < 1000; n += 111) {
                ticks(n == 1 ? 1 : 111);
                const float p = n / 1000.0f;
                // The curved form still runs from 0 to 1 but bends below the line as the curve
                // grows: at p = 0.5 a curve of 3 gives 1 - 0.5 * 4 / 2.5 = 0.2. A curve of 0
                // reduces it to p.
                const float expected = curved ? 1 + (p - 1) * (curve + 1) / (curve * (1 - p) + 1) : p;
                EXPECT_NEAR(env.level(0), expected, 2e-4f) << "tick " << n << " curve " << curve;
            }
        }
    }
}

TEST_F(EnvelopeTest, ExponentialDecayPassesItsMidpointAndEndsExactlyOnSustain)
{
    set({{P::kDecay, 1.0f}, {P::kSustain, 0.5f}, {P::kExponentialTail, 1.0f}});
    env.noteOn(0);
    ticks(500);
    // The target is 0.5 * 0.5 = 0.25 and the distance to it shrinks by exp(-6p). Halfway this
    // leaves 0.25 + 0.0498 * 0.75, about 0.287.
    EXPECT_NEAR(env.level(0), 0.25f + std::exp(-3.0f) * 0.75f, 1e-4f);
    ticks(499);
    EXPECT_EQ(env.state(0), Envelope::kDecaying);
    // The decay is at tick 999 here; two ticks cross its end even if the rounded phase falls just
    // short at tick 1,000.
    ticks(2);
    EXPECT_EQ(env.state(0), Envelope::kSustaining);
    // The exponential alone would still be about 0.0019 above the sustain level, so equality needs
    // the level to be set outright at the end of the segment.
    EXPECT_EQ(env.level(0), 0.25f);
}

TEST_F(EnvelopeTest, LinearDecayAndBothReleaseShapes)
{
    set({{P::kDecay, 1.0f}, {P::kSustain, 0.5f}});
    env.noteOn(0);
    ticks(250);
    EXPECT_NEAR(env.level(0), 1.0f - 0.75f * 0.25f, 1e-4f);

    for (bool exponential : {false, true}) {
        set({{P::kDecay, 0.0f}, {P::kRelease, 1.0f}, {P::kExponentialTail, exponential ? 1.0f : 0.0f}});
        env.noteOn(0);
        ticks(1); // sustain level 0.25
        env.noteOff(0);
        ASSERT_EQ(env.state(0), Envelope::kReleasing);
        // The release adds 0.001 to its parameter before cubing, which makes 1003.003 ticks
        // instead of 1,000. The 300 + 704 = 1,004 ticks run below just exceed that.
        const float ticksPerRelease = std::pow(1.001f, 3.0f) * 1000.0f;
        ticks(300);
        const float p = 300.0f / ticksPerRelease;
        EXPECT_NEAR(env.level(0), exponential ? 0.25f * std::exp(-6 * p) : 0.25f * (1 - p), 1e-4f);
        ticks(704);
        EXPECT_EQ(env.state(0), Envelope::kOff);
        EXPECT_EQ(env.level(0), 0.0f);
        EXPECT_FALSE(env.isVoiceActive(0));
    }
}

TEST_F(EnvelopeTest, SegmentEdgeCases)
{
    // Release 0 silences at note-off.
    env.noteOn(0);
    env.noteOff(0);
    EXPECT_EQ(env.state(0), Envelope::kOff);
    EXPECT_EQ(env.level(0), 0.0f);

    // Sustain 0 ends the voice at the end of the decay, without a note-off.
    set({{P::kDecay, 0.1f}, {P::kSustain, 0.0f}});
    env.noteOn(0);
    // A decay parameter of 0.1 lasts 0.001 seconds, one tick; the second tick leaves room for
    // rounding.
    ticks(2);
    EXPECT_EQ(env.state(0), Envelope::kOff);

    // From the attack a full sustain still runs the decay segment.
    set({{P::kAttack, 0.1f}, {P::kDecay, 0.1f}, {P::kSustain, 1.0f}});
    env.noteOn(0);
    ticks(1);
    EXPECT_EQ(env.state(0), Envelope::kDecaying);

    // Delay then hold: the level is 1 during the hold.
    set({{P::kDelay, 0.1f}, {P::kAttack, 0.0f}, {P::kHold, 0.1f}, {P::kDecay, 0.0f}});
    env.noteOn(0);
    ticks(1);
    // The sustain is still 1 from the step before, but the hold is what sets the level here.
    EXPECT_EQ(env.state(0), Envelope::kHolding);
    EXPECT_EQ(env.level(0), 1.0f);

    // Voices out of range are ignored rather than written past the records.
    env.noteOn(Envelope::kVoices);
    env.tick(-1);
    EXPECT_FALSE(env.isVoiceActive(Envelope::kVoices));
}

TEST_F(EnvelopeTest, TickReturnsTheLevelAndASustainingVoiceFollowsTheSustain)
{
    set({{P::kDelay, 0.2f}, {P::kAttack, 0.2f}, {P::kCurvedAttack, 1.0f}, {P::kHold, 0.2f}, {P::kDecay, 0.3f},
         {P::kSustain, 0.5f}, {P::kExponentialTail, 1.0f}, {P::kRelease, 0.2f}});
    env.noteOn(0);
    bool sustained = false;
    // The segments take about 8, 8, 8 and 27 ticks and the release about 9, so 200 only stops the
    // loop if the voice never ends.
    for (int t = 0; t < 200 && env.isVoiceActive(0); ++t) {
        const float level = env.tick(0);
        ASSERT_EQ(level, env.level(0)) << "tick " << t;
        if (env.state(0) == Envelope::kSustaining && !sustained) {
            sustained = true;
            env.setParameter(P::kSustain, 0.8f);
            // The new level is again the square, 0.64. The flag keeps this change and the note-off
            // to a single time.
            EXPECT_EQ(env.tick(0), 0.8f * 0.8f) << "a held note takes a new sustain at the next tick";
            env.noteOff(0);
        }
    }
    EXPECT_TRUE(sustained);
    EXPECT_FALSE(env.isVoiceActive(0));
    EXPECT_EQ(env.tick(0), 0.0f);
    EXPECT_EQ(env.tick(Envelope::kVoices), 0.0f);
}

TEST_F(EnvelopeTest, DefaultsAndResetClearsEveryVoice)
{
    Envelope fresh;
    EXPECT_STREQ(fresh.name(), "dAHDSR");
    // Listed in the order of the parameter enum, so this list must change together with it.
    const float defaults[] = {0, 0, 0, 0, 1.0f, 0.5f, 0, 0, 15.0f, 0.7f};
    for (int i = 0; i < P::kParameterCount; ++i)
        EXPECT_EQ(fresh.value(i), defaults[i]) << i;
    fresh.noteOn(5);
    fresh.reset();
    EXPECT_FALSE(fresh.isVoiceActive(5));
}

} // namespace
} // namespace orvan
