/*
 * Drives an LFO tick by tick and checks its tables, cycle lengths, output shaping, start phases
 * and random targets against figures worked out by hand. At 1,000 ticks per second a tick is 1 ms,
 * so cycle lengths in ticks read as milliseconds. The LFO is given the address of the fixture's
 * time state, and the tests change tempo and bar position there between calls. A value is read
 * after a tick, which is what computes it, and a note on sets the phase a voice starts from. The
 * random tests also set the state of the shared generator, which lives outside the fixture.
 */
#include "engine/core/SharedRandom.h"
#include "engine/modulation/Lfo.h"
#include "plugin/model/TimeState.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace orvan {
namespace {

using P = Lfo::Parameter;
using Table = std::array<int, Lfo::kTableSize>;

// 1,000 ticks per second at 44,100 Hz, a time state the tests move by hand.
class LfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lfo.setControlRate(1000.0f);
        lfo.setSampleRate(44100.0f);
        lfo.setTimeState(&time);
    }
    // Ticks until the phase of voice 0 wraps, from a phase of 0.
    int ticksPerCycle(int limit)
    {
        // Starting from 0 makes the first drop in phase the end of exactly one cycle. The drop is
        // visible because even the fastest rate, 100 Hz, moves the phase by just 0.1 per tick.
        lfo.reset();
        double last = lfo.phase(0);
        for (int n = 1; n <= limit; ++n) {
            lfo.tick(0);
            if (lfo.phase(0) < last)
                return n;
            last = lfo.phase(0);
        }
        // No wrap within the limit; -1 is far from any expected length, so the comparison fails.
        return -1;
    }
    // Carries on from wherever voice 0 stands and does not reset it, so a caller that needs a
    // fixed starting point has to reset first.
    std::vector<float> cycle(int ticks)
    {
        std::vector<float> out;
        for (int n = 0; n < ticks; ++n) {
            lfo.tick(0);
            out.push_back(lfo.value(0));
        }
        return out;
    }
    // Declared before lfo, which is given its address, so it is destroyed after it.
    TimeState time;
    Lfo lfo;
};

TEST_F(LfoTest, WaveTablesHoldTheirByteShapes)
{
    // The rounding differs by shape. Sine and triangle drop the fraction towards zero: 127 x
    // sin(22.5 degrees) = 48.6 gives 48, and -48.6 gives -48. The saws round down: -127 + 254 / 15
    // = -110.07 gives -111.
    struct Case { int type; Table bytes; };
    // Worked out by hand from the shapes' definitions.
    const Case cases[] = {
        {Lfo::kSine, {0, 48, 89, 117, 127, 117, 89, 48, 0, -48, -89, -117, -127, -117, -89, -48}},
        {Lfo::kTriangle, {0, 31, 63, 95, 127, 95, 63, 31, 0, -31, -63, -95, -127, -95, -63, -31}},
        {Lfo::kSawUp, {-127, -111, -94, -77, -60, -43, -26, -9, 8, 25, 42, 59, 76, 93, 110, 127}},
        {Lfo::kSawDown, {127, 110, 93, 76, 59, 42, 25, 8, -9, -26, -43, -60, -77, -94, -111, -127}},
        {Lfo::kSquare, {-128, -128, -128, -128, -128, -128, -128, -128, 127, 127, 127, 127, 127, 127, 127, 127}},
        {Lfo::kConstant, {127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127}},
    };
    for (const Case& c : cases) {
        lfo.setWaveform(c.type);
        EXPECT_EQ(lfo.waveform(), c.type);
        for (int i = 0; i < Lfo::kTableSize; ++i)
            EXPECT_EQ(lfo.tableEntry(i), c.bytes[i]) << "type " << c.type << " entry " << i;
    }
}

TEST_F(LfoTest, TypesWithoutTheirOwnTableKeepThePreviousShape)
{
    const int8_t custom[Lfo::kTableSize] = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, -12, 13, -14, 15, -16};
    lfo.setWaveform(Lfo::kCustom, custom);
    // The table is not reloaded between types, so each one has to leave it alone, including a
    // custom type without data and numbers that name no shape. The type itself is still reported
    // back as set.
    for (int type : {static_cast<int>(Lfo::kCustom), static_cast<int>(Lfo::kRandom),
                     static_cast<int>(Lfo::kSampleAndHold), 42, -1}) {
        lfo.setWaveform(type, nullptr);
        EXPECT_EQ(lfo.waveform(), type);
        for (int i = 0; i < Lfo::kTableSize; ++i)
            ASSERT_EQ(lfo.tableEntry(i), custom[i]) << "type " << type;
    }
}

TEST_F(LfoTest, CyclesLastTheirRateAtEveryTempo)
{
    // The free rate is 0.025 + 99.975 x rate^2 Hz. A synced rate picks a step by the whole part of
    // rate x 23.99, so 3.5 / 23.99 aims at the middle of step 3, where rounding cannot tip it into
    // a neighbour.
    struct Case { float rate; bool sync; double tempo; int ticks; };
    const Case cases[] = {
        {0.0f, false, 120.0, 40000}, // 0.025 Hz
        {1.0f, false, 120.0, 10},    // 100 Hz
        {0.5f, false, 120.0, 40},    // 0.025 + 99.975 / 4 = 25.02 Hz
        {0.0f, true, 120.0, 8000},   // 4 bars of 2 s
        {3.5f / 23.99f, true, 120.0, 2000}, // 1 bar
        {3.5f / 23.99f, true, 60.0, 4000},
        {1.0f, true, 120.0, 188},    // 3/32 bar = 187.5 ticks
        {3.5f / 23.99f, true, 0.0, 2000},  // a tempo of 0 counts as 120
        {3.5f / 23.99f, true, -50.0, 2000},
    };
    for (const Case& c : cases) {
        lfo.setParameter(P::kRate, c.rate);
        lfo.setParameter(P::kSync, c.sync ? 1.0f : 0.0f);
        time.tempo = c.tempo;
        // One tick of tolerance, because a wrap can only be seen on a whole tick: 187.5 ticks
        // shows up as 187 or 188. The limit lies well above the longest cycle, 40,000 ticks.
        EXPECT_NEAR(ticksPerCycle(100000), c.ticks, 1) << "rate " << c.rate << " sync " << c.sync << " tempo " << c.tempo;
    }
}

TEST_F(LfoTest, SmoothingMovesFromAStaircaseToACurve)
{
    lfo.setWaveform(Lfo::kSawUp); // sixteen distinct entries
    lfo.setParameter(P::kRate, 0.1f); // 1.02 Hz: about 980 ticks a cycle
    lfo.setParameter(P::kSmoothing, 0.0f);
    // A cycle at this rate is just under 976 ticks, so 980 cover a whole one from any starting
    // phase and all sixteen entries turn up.
    const std::vector<float> stepped = cycle(980);
    std::set<float> levels(stepped.begin(), stepped.end());
    EXPECT_EQ(levels.size(), 16u);
    for (float v : levels)
        EXPECT_FLOAT_EQ(v * 127.0f, std::round(v * 127.0f)); // only table entries

    lfo.setWaveform(Lfo::kSine);
    lfo.setParameter(P::kSmoothing, 1.0f);
    lfo.reset();
    const std::vector<float> smooth = cycle(980);
    float largestJump = 0.0f; // a sine of 980 ticks moves at most 2 pi / 980 per tick
    for (size_t i = 1; i < smooth.size(); ++i)
        largestJump = std::max(largestJump, std::fabs(smooth[i] - smooth[i - 1]));
    // An unsmoothed sine would jump by up to 48 / 127 = 0.38 between entries, while the smooth one
    // moves by about 0.0064 per tick.
    EXPECT_LT(largestJump, 0.01f);
    EXPECT_GT(std::set<float>(smooth.begin(), smooth.end()).size(), 500u);
}

TEST_F(LfoTest, FullQuantiseLeavesSixLevelsPerCycle)
{
    // The saw crosses the whole range, so each quantised level is visited; a square would show two
    // at most.
    lfo.setWaveform(Lfo::kSawUp);
    lfo.setParameter(P::kQuantise, 1.0f);
    EXPECT_FLOAT_EQ(lfo.quantiseLevels(), 6.0f);
    const std::vector<float> out = cycle(980);
    EXPECT_EQ(std::set<float>(out.begin(), out.end()).size(), 6u);

    lfo.setParameter(P::kQuantise, 0.0f);
    EXPECT_FLOAT_EQ(lfo.quantiseLevels(), Lfo::kQuantiseOff);
}

TEST_F(LfoTest, UnipolarOutputIsTheBipolarValueMovedIntoZeroToOne)
{
    lfo.setWaveform(Lfo::kSquare);
    lfo.setParameter(P::kSmoothing, 0.0f);
    // Phase 0.75 is entry 12 of 16, in the square's high half, and 0.25 further down is entry 4,
    // in its low half.
    lfo.setParameter(P::kStartPhase, 0.75f);
    lfo.noteOn(0);
    lfo.tick(0);
    EXPECT_FLOAT_EQ(lfo.value(0), 1.0f);
    lfo.setParameter(P::kBipolar, 0.0f);
    lfo.tick(0);
    // The top maps to itself, (1 + 1) / 2 = 1, so this value alone could not tell the two modes
    // apart; the low half below does.
    EXPECT_FLOAT_EQ(lfo.value(0), 1.0f);
    lfo.setParameter(P::kStartPhase, 0.25f);
    lfo.noteOn(0);
    lfo.tick(0);
    // The low entry is -128, not -127, so the unipolar value comes out slightly below zero, at
    // about -0.004.
    EXPECT_FLOAT_EQ(lfo.value(0), (-128.0f / 127.0f + 1.0f) * 0.5f);
}

TEST_F(LfoTest, NoteOnStartsTheVoiceWhereItsTriggerSays)
{
    // Without a trigger the phase comes from the song position when synced, as in 6 bars / 4 =
    // 1.5, so 0.5, and from the elapsed samples otherwise: at 100 Hz a cycle is 441 samples, and
    // 441 x 5.5 ends half way through one.
    struct Case { int type; bool trigger; bool sync; float rate; double bars; double elapsed; double phase; };
    const double oneBar = 3.5 / 23.99;
    const Case cases[] = {
        {Lfo::kSine, true, false, 0.1f, 7.3, 0.0, 0.4},         // the start phase
        {Lfo::kRandom, true, false, 0.1f, 7.3, 0.0, 0.0},       // random types start at 0
        {Lfo::kSampleAndHold, true, true, 0.1f, 7.3, 0.0, 0.0},
        {Lfo::kSine, false, true, float(oneBar), 7.25, 0.0, 0.25}, // locked to the song: 1-bar period
        {Lfo::kSine, false, true, 0.0f, 6.0, 0.0, 0.5},            // 4-bar period
        {Lfo::kSine, false, true, 0.0f, -1.0, 0.0, 0.75},          // pre-roll before the song's start
        {Lfo::kSine, false, false, 1.0f, 0.0, 441.0 * 5.5, 0.5},   // 100 Hz over 55.5 periods
        {Lfo::kSine, false, false, 0.0f, 0.0, 44100.0 * 10, 0.25}, // 0.025 Hz after 10 s
    };
    for (const Case& c : cases) {
        lfo.setWaveform(c.type);
        lfo.setParameter(P::kTrigger, c.trigger ? 1.0f : 0.0f);
        lfo.setParameter(P::kSync, c.sync ? 1.0f : 0.0f);
        lfo.setParameter(P::kRate, c.rate);
        // Set in each case though only the first expects it, so a start phase that crept into the
        // other modes would show as an error of 0.4.
        lfo.setParameter(P::kStartPhase, 0.4f);
        time.barPosition = c.bars;
        lfo.setElapsedSamples(c.elapsed);
        lfo.noteOn(3);
        EXPECT_NEAR(lfo.phase(3), c.phase, 1e-6) << "type " << c.type << " trigger " << c.trigger << " sync " << c.sync;
    }
}

TEST_F(LfoTest, SyncedVoicesStartedAnywhereRunInStepWithTheSong)
{
    // Two voices started a bar and a quarter apart agree once both run: the phase follows
    // the song position, not the note.
    lfo.setParameter(P::kTrigger, 0.0f);
    lfo.setParameter(P::kSync, 1.0f);
    lfo.setParameter(P::kRate, 4.5f / 23.99f); // half a bar: 1,000 ticks at 120 bpm
    time.barPosition = 2.0;
    lfo.noteOn(0);
    for (int n = 0; n < 2500; ++n) {
        lfo.tick(0);
        // A bar lasts 2 s, or 2,000 ticks. After 2,500 ticks the song is at 3.25 bars, which is
        // 6.5 half-bar cycles and gives the phase of 0.5 expected below.
        time.barPosition += 1.0 / 2000.0;
    }
    lfo.noteOn(1);
    EXPECT_NEAR(lfo.phase(1), lfo.phase(0), 1e-6);
    EXPECT_NEAR(lfo.phase(1), 0.5, 1e-6);
}

TEST_F(LfoTest, RandomTargetsComeFromThePinnedSharedGenerator)
{
    lfo.setWaveform(Lfo::kRandom);
    lfo.setParameter(P::kSmoothing, 0.0f); // immediate: the value is the target
    lfo.setParameter(P::kRate, 1.0f);              // a new target every 10 ticks
    SharedRandom::setState(777u);
    // A copy of the generator's state, stepped here once per target. An extra draw by the LFO
    // would shift the two sequences apart.
    uint32_t s = 777u;
    lfo.noteOn(0);
    // Higher than any phase, so the first tick counts as a wrap.
    double previous = 2.0; // the first tick after the note takes a target
    float expected = 0.0f;
    int targets = 0;
    for (int n = 0; n < 50; ++n) {
        lfo.tick(0);
        if (lfo.phase(0) < previous) {
            s = s * SharedRandom::kMultiplier + SharedRandom::kIncrement;
            // The upper 24 bits, which a float holds exactly, are scaled to 0..1 and then to
            // -1..1.
            expected = static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f;
            ++targets;
        }
        previous = lfo.phase(0);
        ASSERT_NEAR(lfo.value(0), expected, 1e-6) << "tick " << n;
    }
    // Guards against a loop that saw no new targets: 50 ticks at 10 per cycle hold five.
    EXPECT_GE(targets, 5);
}

TEST_F(LfoTest, SampleAndHoldRepeatsItsValuesAtTheSameSongPositions)
{
    lfo.setWaveform(Lfo::kSampleAndHold);
    lfo.setParameter(P::kSmoothing, 0.0f);
    lfo.setParameter(P::kRate, 1.0f);
    // Plays 200 ticks, or 0.1 bar, with the reset clearing what the previous run left in the
    // voice.
    auto play = [&](double fromBar) {
        time.barPosition = fromBar;
        lfo.reset();
        lfo.noteOn(0);
        std::vector<float> out;
        for (int n = 0; n < 200; ++n) {
            lfo.tick(0);
            out.push_back(lfo.value(0));
            time.barPosition += 1.0 / 2000.0;
        }
        return out;
    };
    const std::vector<float> first = play(3.0);
    SharedRandom::setState(1u); // the shared generator plays no part
    EXPECT_EQ(play(3.0), first);
    // A different position has to give different values, or a constant output would pass the check
    // above.
    EXPECT_NE(play(11.0), first);

    // The target at bar 3 with a start phase of 0: n = frac(3 / 1000) * (2^32 - 1).
    time.barPosition = 3.0;
    lfo.reset();
    lfo.noteOn(0);
    lfo.tick(0);
    const uint32_t n = static_cast<uint32_t>(0.003 * 4294967295.0);
    // The product wraps at 32 bits, as the generator needs: n = 12884901 gives a seed of
    // 3482032320. Its upper 16 bits, 53131, over 65535 make a first value of about 0.81, so this
    // type's targets lie in 0..1.
    const uint32_t seed = n * 1664525u + 1013904223u;
    EXPECT_EQ(lfo.generatorState(0), seed);
    EXPECT_FLOAT_EQ(lfo.value(0), static_cast<float>(seed >> 16) / 65535.0f);
}

TEST_F(LfoTest, VoicesOutsideThePoolAreIgnored)
{
    // One below the pool, the first index past its end, and one far outside; each must be ignored
    // and read as 0.
    for (int voice : {-1, Lfo::kVoices, 100000}) {
        lfo.noteOn(voice);
        lfo.tick(voice);
        EXPECT_EQ(lfo.value(voice), 0.0f);
    }
}

} // namespace
} // namespace orvan
