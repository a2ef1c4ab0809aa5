/*
 * Steps an Arpeggiator over a ChannelState and compares the keys, gates, velocities and positions
 * it yields with lists worked out by hand. Keys are pressed or released in the state first, and
 * the play list must then be rebuilt before notes are drawn from it. nextNote walks that list and
 * its octaves alone, while nextStep also goes through the pattern with its rests, transposition
 * and gates. The later tests change settings and held keys between steps and check that positions
 * and keys stay in range.
 */
#include "engine/arp/Arpeggiator.h"
#include "engine/core/SharedRandom.h"
#include "plugin/model/ChannelState.h"
#include "tests/engine/TempoRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace orvan {
namespace {

using namespace preset;
using test::ArpRecord;

constexpr int C = 60, E = 64, G = 67;

// The arpeggiator is built from the address of state, so state is declared first. rebuildPlayList
// takes no arguments; the held keys reach it through that pointer.
struct Arp {
    ChannelState state;
    Arpeggiator arp{&state};

    void press(std::initializer_list<int> keys)
    {
        for (int k : keys)
            state.pressKey(k, 100);
        arp.rebuildPlayList();
    }
    void release(std::initializer_list<int> keys)
    {
        for (int k : keys)
            state.releaseKey(k, 0);
        arp.rebuildPlayList();
    }
    std::vector<int> notes(int n)
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(arp.nextNote());
        return out;
    }
    std::vector<int> steps(int n)
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(arp.nextStep());
        return out;
    }
};

TEST(Arpeggiator, ModesOrderTheHeldKeys)
{
    struct Case { const char* what; int mode, octaves, filter; std::vector<int> pressed, want; };
    // Up-down over n keys repeats after 2n - 2 notes: 4 for three keys, 2 for two. Key 120 an
    // octave up would be 132, so that row wants 127.
    const Case cases[] = {
        {"up-down mirrors without repeating the ends", kArpUpDown, 1, 0, {G, C, E}, {C, E, G, E, C, E, G, E, C}},
        {"up-down with two keys alternates", kArpUpDown, 1, 0, {E, C}, {C, E, C, E}},
        {"up through three octaves", kArpUp, 3, 0, {E, C}, {C, E, C + 12, E + 12, C + 24, E + 24, C, E}},
        {"down", kArpDown, 1, 0, {E, C, G}, {G, E, C, G}},
        {"as played", kArpAsPlayed, 1, 0, {G, C, E}, {G, C, E, G}},
        {"chord lists ascending", kArpChord, 1, 0, {G, C, E}, {C, E, G, C}},
        {"highest only", kArpUp, 1, kArpHighestKey, {C, G, E}, {G, G, G}},
        {"lowest only, whatever the mode", kArpDown, 1, kArpLowestKey, {E, C, G}, {C, C}},
        {"first pressed", kArpUp, 1, kArpFirstKey, {E, C, G}, {E, E}},
        {"last pressed", kArpUpDown, 1, kArpLastKey, {E, C, G}, {G, G}},
        {"a note filter under an octave range", kArpUp, 2, kArpHighestKey, {C, G}, {G, G + 12, G}},
        {"chord ignores the note filter", kArpChord, 1, kArpHighestKey, {E, C}, {C, E}},
        {"filters past the list take every key", kArpUp, 1, 9, {E, C}, {C, E}},
        {"modes past the list play as pressed", 9, 1, 0, {E, C}, {E, C}},
        {"the top octave stops at key 127", kArpUp, 2, 0, {120}, {120, 127, 120}},
        {"octaves of 0 or less play one", kArpUp, 0, 0, {E, C}, {C, E, C}},
        {"", kArpUp, -6, 0, {E, C}, {C, E, C}},
    };
    for (const Case& c : cases) {
        Arp a;
        a.arp.setMode(c.mode);
        a.arp.setOctaves(c.octaves);
        a.arp.setNoteFilter(c.filter);
        for (int k : c.pressed)
            a.state.pressKey(k, 100);
        a.arp.rebuildPlayList();
        // Rows that want more notes than one pass holds also check the wrap back to the start.
        EXPECT_EQ(a.notes(static_cast<int>(c.want.size())), c.want) << c.what;
    }
}

TEST(Arpeggiator, ChordStepsMoveThroughTheOctaves)
{
    Arp a;
    a.arp.setMode(kArpChord);
    a.arp.setOctaves(3);
    a.press({C, E});
    std::vector<int> octaves;
    for (int i = 0; i < 4; ++i) {
        a.arp.nextStep();
        // The transposes run 0, 12, 24 and back to 0, so dividing by 12 gives the octave.
        octaves.push_back(a.arp.lastTranspose() / 12);
    }
    EXPECT_EQ(octaves, (std::vector<int>{0, 1, 2, 0}));
}

TEST(Arpeggiator, RandomModeTakesIndexesFromThePinnedGenerator)
{
    Arp a;
    a.arp.setMode(kArpRandom);
    a.press({C, E, G});
    // The generator and the local copy s start from the same state, so the lists agree only if
    // each note draws exactly once.
    SharedRandom::setState(4242u);
    uint32_t s = 4242u;
    std::vector<int> want;
    for (int i = 0; i < 40; ++i) {
        s = s * SharedRandom::kMultiplier + SharedRandom::kIncrement;
        // The top 15 bits of s choose the key: a draw of 32767 leaves 1 modulo 3, which is E.
        want.push_back(std::vector<int>{C, E, G}[((s >> 17) & 0x7FFF) % 3]);
    }
    const std::vector<int> got = a.notes(40);
    EXPECT_EQ(got, want);
    bool repeated = false;
    for (size_t i = 1; i < got.size(); ++i)
        repeated = repeated || got[i] == got[i - 1];
    EXPECT_TRUE(repeated) << "random mode may play a key twice in a row";
}

TEST(Arpeggiator, PatternStepsRestTransposeAndCutTheirGates)
{
    ArpRecord r;
    // Each step is gate, octave, semitone, velocity, with gate 32 lasting one whole step. The last
    // step asks for 96 / 32 = 3 steps, but only one is left, so its gate is cut to 1.
    r.pattern({{32, 0, 0, 100}, {0, 0, 0, 100}, {32, 1, 2, 50}, {96, -1, 0, 127}});
    Arp a;
    a.arp.configure(r.data());
    a.press({C, E});
    struct Step { int key; float gate; int velocity; };
    const Step want[] = {
        {C, 1.0f, 100},
        {-1, 1.0f, 100},       // a rest takes no key from the list
        {E + 14, 1.0f, 50},    // octave 1, semitone 2
        {C - 12, 1.0f, 127},   // a three-step gate on the last step ends with the pattern
        {E, 1.0f, 100},
    };
    for (const Step& w : want) {
        // nextStep goes first because the gate and velocity read below belong to the step it has
        // just taken.
        EXPECT_EQ(a.arp.nextStep(), w.key);
        EXPECT_EQ(a.arp.gateFraction(), w.gate);
        EXPECT_EQ(a.arp.stepVelocity(), w.velocity);
    }
    // The second step asks for 64 / 32 = 2 steps and has three left, counting itself.
    r.pattern({{32, 0, 0, 100}, {64, 0, 0, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    a.arp.configure(r.data());
    a.arp.restart();
    // restart empties the play list although the keys are still held, so it is rebuilt before the
    // next step.
    a.arp.rebuildPlayList();
    a.arp.nextStep();
    a.arp.nextStep();
    EXPECT_EQ(a.arp.gateFraction(), 2.0f); // room left to the end: not cut
}

TEST(Arpeggiator, TransposedKeysStayInsideTheKeyRange)
{
    ArpRecord r;
    // Ten octaves are 120 semitones: 60 + 120 = 180 is held to 127, and 60 - 120 = -60 to 0.
    r.pattern({{32, 10, 0, 100}, {32, -10, 0, 100}});
    Arp a;
    a.arp.configure(r.data());
    a.press({C});
    EXPECT_EQ(a.steps(2), (std::vector<int>{127, 0}));
}

TEST(Arpeggiator, PatternPositionLoopsFromTheLoopStart)
{
    struct Case { int8_t length, loop; std::vector<int> want; };
    // A loop start is held between 0 and the last step: with length 3, a start of 100 repeats step
    // 2 and a start of -2 goes back to step 0.
    const Case cases[] = {
        {4, 2, {0, 1, 2, 3, 2, 3, 2}},
        {4, 0, {0, 1, 2, 3, 0, 1}},
        {3, 3, {0, 1, 2, 2, 2}},       // a loop start at the length loops the last step
        {3, 100, {0, 1, 2, 2}},
        {3, -2, {0, 1, 2, 0}},
        {0, 5, {0, 0, 0}},             // without a pattern the position stays at 0
    };
    for (const Case& c : cases) {
        ArpRecord r;
        r[kArpPatternLength] = c.length;
        r[kArpLoopStart] = c.loop;
        for (int s = 0; s < 32; ++s)
            r[kArpPattern + 4 * s] = 32;
        Arp a;
        a.arp.configure(r.data());
        a.press({C, E});
        std::vector<int> got;
        for (size_t i = 0; i < c.want.size(); ++i) {
            a.arp.nextStep();
            got.push_back(a.arp.lastStep());
        }
        // The casts make the int8_t values print as numbers rather than characters.
        EXPECT_EQ(got, c.want) << "length " << int(c.length) << " loop " << int(c.loop);
    }
}

TEST(Arpeggiator, PatternLengthsAreHeldToThe32Steps)
{
    struct Case { int8_t length; int want; };
    const Case cases[] = {{40, 32}, {127, 32}, {32, 32}, {1, 1}, {0, 0}, {-1, 0}, {-128, 0}};
    for (const Case& c : cases) {
        // The record's 128 pattern bytes on their own, so a read past them is caught.
        auto steps = std::make_unique<int8_t[]>(Arpeggiator::kSteps * Arpeggiator::kStepBytes);
        for (int i = 0; i < Arpeggiator::kSteps * Arpeggiator::kStepBytes; ++i)
            steps[i] = static_cast<int8_t>(i % 4 == 0 ? 40 : 0);
        Arp a;
        // loadPattern gets a bare pointer with no size, so the length held to 32 has to keep its
        // reads inside the 128 bytes.
        a.arp.setPatternLength(c.length);
        a.arp.loadPattern(steps.get());
        EXPECT_EQ(a.arp.patternLength(), c.want) << int(c.length);
        a.press({C});
        for (int i = 0; i < 100; ++i) {
            a.arp.nextStep();
            // With length 0 the position stays at 0, hence the bound of at least 1. A hundred
            // steps pass the end of even the longest pattern three times.
            ASSERT_LT(a.arp.lastStep(), std::max(1, c.want));
        }
    }
}

TEST(Arpeggiator, NegativeGatesRestAndVelocitiesStayBytes)
{
    ArpRecord r;
    // A gate below 0 counts as a rest like 0 does, and a velocity of -128 comes back unchanged,
    // not clamped.
    r.pattern({{-20, 0, 0, 100}, {32, 0, 0, -128}});
    Arp a;
    a.arp.configure(r.data());
    a.press({C});
    EXPECT_EQ(a.arp.nextStep(), -1);
    EXPECT_EQ(a.arp.nextStep(), C);
    EXPECT_EQ(a.arp.stepVelocity(), -128);
}

TEST(Arpeggiator, RestartEmptiesThePlayListAndResetKeepsIt)
{
    Arp a;
    a.arp.setOctaves(2);
    a.press({C, E});
    // Three notes from two keys go beyond one pass of the list, so the reset has a walk to rewind.
    a.notes(3);
    a.arp.reset();
    EXPECT_EQ(a.arp.playCount(), 2);
    EXPECT_EQ(a.arp.octaveCounter(), 0);
    EXPECT_EQ(a.arp.playPosition(), 0);
    EXPECT_EQ(a.notes(1), std::vector<int>{C});
    a.arp.restart();
    // C and E are still held in the state here; without a rebuild nextNote finds no key and gives
    // -1.
    EXPECT_EQ(a.arp.playCount(), 0);
    EXPECT_EQ(a.arp.nextNote(), -1);
    EXPECT_EQ(a.arp.gateFraction(), 1.0f);
    EXPECT_EQ(a.arp.stepVelocity(), 127);
}

TEST(Arpeggiator, ShrinkingKeysOctavesOrPatternMidPlayStaysInRange)
{
    struct Case { const char* what; int mode; };
    const Case cases[] = {{"up", kArpUp}, {"up-down", kArpUpDown}, {"random", kArpRandom}, {"chord", kArpChord}};
    for (const Case& c : cases) {
        ArpRecord r;
        r[kArpMode] = static_cast<int8_t>(c.mode);
        r[kArpOctaves] = 3;
        for (int s = 0; s < 32; ++s)
            r[kArpPattern + 4 * s] = 32;
        r[kArpPatternLength] = 32;
        Arp a;
        a.arp.configure(r.data());
        // Seven keys over three octaves make 21 notes a pass in up mode, so the 30th step is the
        // ninth note of the second pass: 42 an octave up.
        a.press({40, 42, 44, 46, 48, 50, 52});
        for (int i = 0; i < 30; ++i)
            a.arp.nextStep(); // step 30, deep into the list and its octaves

        a.release({44, 46, 48, 50, 52}); // the list shrinks under the play position
        r[kArpOctaves] = 0;                // one octave
        r[kArpPatternLength] = 4;          // the step position is past the end
        r[kArpLoopStart] = 9;              // and so is the loop start
        a.arp.configure(r.data());
        for (int i = 0; i < 20; ++i) {
            const int key = a.arp.nextStep();
            // A leftover octave would show as 52 or 54, and no step is a rest, so -1 fails too.
            EXPECT_TRUE(key == 40 || key == 42) << c.what << " key " << key;
            EXPECT_LT(a.arp.lastStep(), 4) << c.what;
            // Two keys remain, and the position may stand one past the last of them, so 2 is
            // allowed.
            EXPECT_LE(a.arp.playPosition(), 2) << c.what;
        }
    }
}

TEST(Arpeggiator, RandomEditsBetweenStepsNeverLeaveTheLists)
{
    // Settings, held keys and steps interleaved at random (a fixed seed); every index
    // the arpeggiator reads stays inside its array (checked by the sanitizer builds).
    std::mt19937 rng(20240611u);
    // The distribution's method is left to the standard library, so the seed repeats a run only
    // with the same one.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SharedRandom::setState(99u);
    Arp a;
    ArpRecord r;
    for (int i = 0; i < 172; ++i)
        r[i] = static_cast<int8_t>(pick(-128, 127));
    for (int round = 0; round < 20000; ++round) {
        // Half of the draws, 5 to 9, take a step; the other half split evenly between key presses,
        // releases, setting edits, loop start edits and resets.
        switch (pick(0, 9)) {
        case 0: a.state.pressKey(pick(0, 127), pick(1, 127)); a.arp.rebuildPlayList(); break;
        case 1: a.state.releaseKey(pick(0, 127), 0); a.arp.rebuildPlayList(); break;
        case 2: r[pick(33, 38)] = static_cast<int8_t>(pick(-128, 127)); a.arp.configure(r.data()); break;
        case 3: r[kArpLoopStart] = static_cast<int8_t>(pick(-128, 127)); a.arp.configure(r.data()); break;
        case 4: a.arp.reset(); break;
        default: {
            const int key = a.arp.nextStep();
            // -1 stands for a rest or an empty play list, both of which turn up here.
            ASSERT_GE(key, -1);
            ASSERT_LE(key, 127);
            ASSERT_LT(a.arp.lastStep(), std::max(1, a.arp.patternLength()));
        }
        }
    }
}

} // namespace
} // namespace orvan
