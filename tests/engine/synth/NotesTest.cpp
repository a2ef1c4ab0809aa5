/*
 * Tests how notes become voices: stealing at the polyphony limit, key ranges, the pedal, start
 * positions, glide and repeatable renders. Notes go in through the fixture and the tests read the
 * active voices, running control ticks where ages, fades or glides have to advance.
 */
#include "tests/engine/synth/EngineFixture.h"

#include "engine/preset/PresetBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvan::synthtest {
namespace {

using namespace preset;

TEST(Notes, StealingAtTheLimitIsSoftAndPicksTheEarliestOfTheOldest)
{
    Engine e;
    e.record().bank.polyphony = 2;
    e.noteOn(60);
    e.noteOn(62); // same tick, same age as 60
    e.run(10);
    e.noteOn(64);
    // Both older voices tie on age: the earlier one is stolen, and the new one still starts.
    ASSERT_EQ(e.pool().activeCount(), 3);
    EXPECT_TRUE(e.voice(0).stolen);
    EXPECT_FALSE(e.voice(1).stolen);
    // The theft sets the target to zero at once while the voice stays active, so it fades out
    // instead of being cut; that is why three voices exist at a limit of two.
    EXPECT_EQ(e.voice(0).params->targetGain[0], 0.0f);
    e.run(200); // the stolen voice fades and is freed
    ASSERT_EQ(e.pool().activeCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(e.voice(i).note, 60);
}

TEST(Notes, ReleasedVoicesAreStolenBeforeHeldOnes)
{
    Engine e;
    e.record().bank.polyphony = 3;
    e.record().layer[0].amp[kAmpRelease] = 127;
    for (int key : {60, 62, 64}) {
        e.noteOn(key);
        // The ticks between notes give the voices different ages, so age alone would pick key 60
        // and not the released 64.
        e.run(3);
    }
    e.noteOff(64); // the youngest, but released
    e.noteOn(66);
    for (int i = 0; i < e.pool().activeCount(); ++i)
        EXPECT_EQ(e.voice(i).stolen, e.voice(i).note == 64) << int(e.voice(i).note);
}

TEST(Notes, KeyRangesRepeatsAndThePedal)
{
    Engine e;
    e.record().layer[0].keyZone[0] = 60;
    e.record().layer[0].keyZone[1] = 72;
    e.apply();
    ChannelState& s = e.host.channel(0);

    e.noteOn(50); // outside the layer: not held there, nothing starts
    EXPECT_EQ(e.pool().activeCount(), 0);
    EXPECT_EQ(s.heldCount, 0);

    e.noteOn(64);
    e.noteOn(64); // the key again: its own voice is released first
    ASSERT_EQ(e.pool().activeCount(), 2);
    EXPECT_FALSE(e.voice(0).gate);
    EXPECT_TRUE(e.voice(1).gate);

    e.engine().notes().sustain(0, true);
    e.noteOff(64);
    EXPECT_TRUE(e.voice(1).gate) << "the pedal holds the voice";
    EXPECT_EQ(s.keyVelocity[64] > 0, false) << "but the key is no longer held";
    e.engine().notes().sustain(0, false);
    EXPECT_FALSE(e.voice(1).gate);
}

// Reads the start positions back as sub-voice phases. Counting up by 30 from 0 gives 30, 60, 90,
// then 120 - 100 = 20; counting down gives -30 + 100 = 70, 40, 10, then -20 + 100 = 80.
TEST(Notes, StartCountersStepAndNeverHang)
{
    struct Case {
        const char* what;
        int8_t mode, low, high;
        float steps[4]; // start positions in percent of the voices after the first
    };
    const Case cases[] = {
        {"counter with no step stays", 2, 0, 100, {0, 0, 0, 0}},
        {"counter steps by low, wraps at high", 2, 30, 100, {30, 60, 90, 20}},
        {"counter counts down and wraps", 3, 30, 100, {70, 40, 10, 80}},
        {"negative bytes leave the counter", 3, -30, -100, {0, 0, 0, 0}},
        {"velocity maps into the range", 1, 0, 100, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        int8_t* osc = e.record().osc[0];
        osc[kOscStartMode] = c.mode;
        osc[kOscStartLow] = c.low;
        osc[kOscStartHigh] = c.high;
        float phases[5];
        for (int n = 0; n < 5; ++n) {
            Voice* v = e.engine().notes().startVoice(e.host.channel(0), 0, 60, 127, 0);
            ASSERT_TRUE(v);
            phases[n] = e.state().slots[0].oscillator[0].subVoicePhase(v->slot, 0);
        }
        for (int n = 1; n < 5; ++n) {
            // The first voice's phase is the reference, so its absolute value does not matter.
            // Adding 1 before fmod keeps a wrapped difference positive: 0.2 - 0.9 + 1 = 0.3, or 30
            // percent.
            const float step = std::fmod(phases[n] - phases[0] + 1.0f, 1.0f) * 100.0f;
            EXPECT_NEAR(std::fmod(step, 100.0f), c.steps[n - 1], 1e-3f) << "voice " << n;
        }
    }
}

TEST(Notes, GlideSurvivesAHostWithoutTempo)
{
    for (float tempo : {120.0f, 0.0f, -5.0f}) {
        SCOPED_TRACE(tempo);
        Engine e;
        e.host.tempo_ = tempo;
        e.record().portamento[kPortamentoMode] = 1;
        e.record().portamento[kPortamentoTime] = 3; // a sixteenth at 120 bpm: 125 ticks
        e.noteOn(60);
        e.noteOff(60);
        e.noteOn(72);
        Voice& v = e.voice(e.pool().activeCount() - 1);
        EXPECT_FLOAT_EQ(v.pitch, 60.0f);
        // A beat at 120 bpm lasts 500 ticks, so a quarter of it is 125, and 12 semitones over 125
        // ticks are 0.096 a tick. Tempos of 0 and -5 are expected to give the same step.
        EXPECT_NEAR(v.glideStep, 12.0f / 125.0f, 1e-4f);
        e.run(200);
        EXPECT_FLOAT_EQ(v.pitch, 72.0f);
    }
}

TEST(Notes, RendersRepeatWithThePinnedSeed)
{
    auto render = [](uint32_t seed) {
        Engine e;
        // Replaces the seed the Engine constructor has set, so it must come after construction and
        // before the first note.
        SharedRandom::setState(seed);
        for (int key : {48, 55, 60, 64, 67})
            e.noteOn(key, 90);
        e.run(300);
        e.noteOff(60);
        e.run(100);
        return e.left;
    };
    const auto a = render(1234);
    EXPECT_EQ(a, render(1234));
    EXPECT_NE(a, render(4321)) << "the start phases come from the generator";
}

} // namespace
} // namespace orvan::synthtest
