/*
 * Drives an ArpClock with its Arpeggiator at 1,000 ticks per second and checks the notes it asks
 * for, tick by tick. A key press goes into ChannelState, the arpeggiator rebuilds its play list
 * from there, and each clock tick may then call back into the Recorder, which logs the request
 * with the current tick. Layer holds this chain together and keeps the order of calls: configure
 * from the record, then tick. At the default step length and 120 bpm a step is 125 ticks, the
 * figure behind most of the expected values.
 */
#include "engine/arp/ArpClock.h"
#include "engine/arp/Arpeggiator.h"
#include "engine/core/SharedRandom.h"
#include "plugin/model/ChannelState.h"
#include "tests/engine/TempoRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvan {
namespace {

using namespace preset;
using test::ArpRecord;

constexpr int C = 60, E = 64, G = 67;

// Fields that a kind of event does not use hold 0, or -1 for the key. The offset is set only by
// starts, and the velocity by starts and glides.
struct Event {
    enum Kind { kStart, kRelease, kReleaseLayer, kGlide, kLfoRestart } kind;
    int tick, key, velocity, offset;
    bool operator==(const Event&) const = default;
};

// Records what the clock asks of the note engine, stamped with the tick.
struct Recorder : ArpVoices {
    std::vector<Event> events;
    int tick = 0;
    bool startVoice(int32_t key, int32_t velocity, int32_t offset) override
    {
        events.push_back({Event::kStart, tick, key, velocity, offset});
        return true;
    }
    void releaseNote(int32_t key) override { events.push_back({Event::kRelease, tick, key, 0, 0}); }
    void releaseLayer() override { events.push_back({Event::kReleaseLayer, tick, -1, 0, 0}); }
    void glideVoices(int32_t key, int32_t velocity) override { events.push_back({Event::kGlide, tick, key, velocity, 0}); }
    void restartArpLfos() override { events.push_back({Event::kLfoRestart, tick, -1, 0, 0}); }

    // The order of the log is kept, so entry n is the nth event of its kind.
    std::vector<Event> of(Event::Kind kind) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
};

// A layer's clock and arpeggiator driven at 1,000 ticks per second the way the control
// tick drives them: configure from the record, then one clock tick.
struct Layer {
    // The arpeggiator and the clock are built with the address of this state, so it is declared
    // before them. Copying a Layer would leave the copy's parts pointing at the first one's state.
    ChannelState state;
    Arpeggiator arp{&state};
    ArpClock clock{&state};
    ArpRecord record;
    ArpTickInputs inputs;
    Recorder voices;
    float gateMod = 0.0f;
    bool legatoPortamento = false;

    // Only the key that turns an empty play list into a filled one restarts the clock and resets
    // the arpeggiator. Pressing C and E restarts on C, with its velocity, and E just joins. The
    // count therefore has to be read before the key goes in.
    void press(std::initializer_list<int> keys, int velocity = 100)
    {
        for (int k : keys) {
            const int before = arp.playCount();
            state.pressKey(k, velocity);
            arp.rebuildPlayList();
            if (before == 0 && arp.playCount() != 0) {
                clock.restart(velocity, record.data());
                arp.reset();
            }
        }
    }
    // The clock is not told about the release. It finds the play list empty at its next tick, so
    // the effects show only after another run.
    void releaseAll()
    {
        for (int k = 0; k < 128; ++k)
            if (state.keyVelocity[k] > 0)
                state.releaseKey(k, 0);
        arp.rebuildPlayList();
    }
    // The arpeggiator takes the record once per call and the clock takes it on every tick, so a
    // test may change the record or the inputs between two calls. The tick count runs on across
    // calls, so event times count from the creation of the Layer.
    void run(int ticks)
    {
        arp.configure(record.data());
        for (int n = 0; n < ticks; ++n) {
            clock.configure(record.data(), gateMod, legatoPortamento);
            clock.tick(arp, inputs, voices);
            ++voices.tick;
        }
    }
    // A start is requested at the step and sounds its offset later; both are in ticks, so their
    // sum is the time heard.
    std::vector<int> onsets() const
    {
        std::vector<int> out;
        for (const Event& e : voices.of(Event::kStart))
            out.push_back(e.tick + e.offset);
        return out;
    }
};

// Each onset is measured from the first one and not from the one before, so rounding must not add
// up: steps of 62.5 ticks have to stay within a tick of 0, 62.5, 125, 187.5 and so on.
void expectOnGrid(const std::vector<int>& onsets, double first, double ticksPerStep, const char* what)
{
    for (size_t n = 0; n < onsets.size(); ++n)
        EXPECT_NEAR(onsets[n], first + n * ticksPerStep, 1.0) << what << " onset " << n;
}

TEST(ArpClock, StepsFallOnTheGridOfTheStepLengthAndTempo)
{
    struct Case { int8_t stepIndex; double tempo; double ticksPerStep; };
    // A sixteenth at 120 bpm is a quarter of 500 ticks, so 125. Tempos of 0 and below act as 120
    // bpm. Step indices outside the table go to its ends, 31.25 and 3,000 ticks.
    const Case cases[] = {
        {2, 120.0, 125.0}, {1, 120.0, 62.5}, {3, 120.0, 250.0}, {9, 120.0, 10000.0 / 120}, {16, 120.0, 187.5},
        {2, 90.0, 15000.0 / 90}, {2, 0.0, 125.0}, {2, -8.0, 125.0}, {-3, 120.0, 31.25}, {99, 120.0, 3000.0},
    };
    for (const Case& c : cases) {
        Layer l;
        l.record[kArpStepLength] = c.stepIndex;
        l.inputs.tempo = c.tempo;
        l.press({C, E});
        // Six steps and one more tick hold seven onsets, as the first falls on tick 0.
        l.run(static_cast<int>(c.ticksPerStep * 6) + 1);
        const std::vector<int> at = l.onsets();
        ASSERT_EQ(at.size(), 7u) << int(c.stepIndex) << " at " << c.tempo;
        expectOnGrid(at, 0.0, c.ticksPerStep, "grid");
    }
}

TEST(ArpClock, OnsetsFollowATempoChange)
{
    Layer l;
    l.press({C, E});
    l.run(200); // two steps at 120 bpm
    l.inputs.tempo = 60.0;
    l.run(1001);
    const std::vector<int> at = l.onsets();
    // The remaining 0.4 of a step takes 0.4 * 250 = 100 ticks, so onsets follow at 300, 550, 800
    // and 1050. With the two before the change that makes six within 1,201 ticks; the next would
    // be at 1300.
    ASSERT_EQ(at.size(), 6u);
    EXPECT_EQ(at[0], 0);
    EXPECT_NEAR(at[1], 125, 1);
    // 0.6 of the second step had passed at 120 bpm; the rest takes 100 ticks at 60.
    expectOnGrid({at.begin() + 2, at.end()}, 300.0, 250.0, "after the change");
}

TEST(ArpClock, GatesEndWhereTheGateByteSays)
{
    struct Case { int8_t gate; float gateMod; double length; };
    // The gate is byte / 127 plus the modulation, as a part of the step. 32 / 127 + 0.5 = 0.752
    // gives 94 ticks, while 100 / 127 + 1 is over 1 and is held to the full 125. A negative byte
    // acts as 0.
    const Case cases[] = {
        {64, 0.0f, 125.0 * 64 / 127}, {127, 0.0f, 125.0}, {32, 0.5f, 125.0 * (32 / 127.0 + 0.5)},
        {0, 0.0f, 1.25},  // no gate: 1 % of the step
        {-100, 0.0f, 1.25}, {100, 1.0f, 125.0},
    };
    for (const Case& c : cases) {
        Layer l;
        l.record[kArpGate] = c.gate;
        l.gateMod = c.gateMod;
        l.press({C});
        // One tick more than a step is needed to see the release of a full gate, which comes at
        // tick 125.
        l.run(126);
        const std::vector<Event> released = l.voices.of(Event::kRelease);
        ASSERT_FALSE(released.empty()) << int(c.gate);
        EXPECT_NEAR(released[0].tick, c.length, 1.0) << int(c.gate);
        EXPECT_EQ(released[0].key, C);
    }
}

TEST(ArpClock, ShuffleDelaysTheOffBeatsOfSwingingStepLengths)
{
    struct Case { int8_t stepIndex; float shuffle; std::vector<int> offsets; };
    // The offsets are cut to whole ticks: half of a 125-tick step is 62.5 and gives 62, and a
    // shuffle of 0.5 halves that to 31.25 and gives 31.
    const Case cases[] = {
        {2, 1.0f, {0, 62, 0, 62, 0}},   // 1/16: every second step half a step late
        {2, 0.5f, {0, 31, 0, 31, 0}},
        {1, 1.0f, {0, 0, 62, 0, 0}},    // 1/32: the third of every four a whole step late
        {3, 1.0f, {0, 0, 0, 0, 0}},     // 1/8 does not swing
        {2, 0.0009f, {0, 0, 0, 0, 0}},  // below the threshold
    };
    for (const Case& c : cases) {
        Layer l;
        l.record[kArpStepLength] = c.stepIndex;
        l.inputs.shuffle = c.shuffle;
        l.press({C});
        l.run(1600);
        const std::vector<Event> started = l.voices.of(Event::kStart);
        ASSERT_GE(started.size(), c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(started[i].offset, c.offsets[i]) << int(c.stepIndex) << " step " << i;
        // The gate counts from the step: a swung note ends where it would have unswung.
        const std::vector<Event> released = l.voices.of(Event::kRelease);
        // The step value divided by the tempo is the step in seconds, so 1,000 turns it into
        // ticks. For a sixteenth that is 125 ticks, and the gate byte of 64 leaves 63 of them,
        // counted from the tick of the request and not from the delayed onset.
        const double gate = 64 / 127.0 * l.clock.stepValue() / 120.0 * 1000.0;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_NEAR(released[i].tick - started[i].tick, gate, 1.0) << "note " << i;
    }
}

TEST(ArpClock, ChordStepsStrumAllKeysAndAlternateDirectionEveryEighth)
{
    Layer l;
    l.record[kArpMode] = kArpChord;
    l.record[kArpStrum] = 12;
    l.record[kArpStepLength] = 15; // dotted 1/32: 93.75 ticks, clear of the eighth-note turns
    // The keys go in out of order, so the rising order expected below cannot come from the order
    // of pressing.
    l.press({E, G, C});
    SharedRandom::setState(31337u);
    // This copy of the seed follows the shared generator draw by draw, so the test can work out
    // each strum gap for itself. It holds only as long as nothing else draws from the generator
    // during the run.
    uint32_t s = 31337u;
    auto strumStep = [&] {
        s = s * SharedRandom::kMultiplier + SharedRandom::kIncrement;
        // The draw has 15 bits, so 12 times it, shifted right by 17, is 0, 1 or 2, and the gaps
        // are 12 to 14 ticks.
        return 12 + (12 * static_cast<int>((s >> 17) & 0x7FFF) >> 17);
    };
    // The steps fall at 0, 93.75, 187.5, 281.25, 375 and 468.75. An eighth note is 250 ticks, so
    // the direction turns between the third and the fourth.
    l.run(500); // six steps: three before the first eighth note ends, three after
    const std::vector<Event> started = l.voices.of(Event::kStart);
    ASSERT_EQ(started.size(), 18u);
    const int up[] = {C, E, G}, down[] = {G, E, C};
    for (int step = 0; step < 6; ++step) {
        int sum = 0;
        for (int k = 0; k < 3; ++k) {
            const Event& e = started[step * 3 + k];
            EXPECT_EQ(e.key, step < 3 ? up[k] : down[k]) << "step " << step;
            EXPECT_EQ(e.offset, sum) << "step " << step << " key " << k;
            EXPECT_NEAR(e.tick, step * 93.75, 1.0);
            // A gap is drawn after the last key as well, although no key uses it. Leaving out that
            // third draw would put every later chord out of step with the generator.
            sum += strumStep();
        }
    }
    // A chord ends as one with its layer.
    EXPECT_EQ(l.voices.of(Event::kRelease).size(), 0u);
    EXPECT_GE(l.voices.of(Event::kReleaseLayer).size(), 3u);
}

TEST(ArpClock, AKeyJoinsTheFirstChordUntilTheSecondStep)
{
    Layer l;
    l.record[kArpMode] = kArpChord;
    l.record[kArpStrum] = 20;
    l.record[kArpGate] = 127;
    l.press({C, E});
    l.run(10);
    ASSERT_TRUE(l.clock.chordJoinOpen());
    EXPECT_EQ(l.clock.ticksSinceChordStep(), 10);
    EXPECT_EQ(l.clock.addStrum(), 1);
    EXPECT_EQ(l.clock.addStrum(), 2);
    // This brings the total to 130 ticks, past the second step at 125, which closes the window for
    // joining.
    l.run(120);
    EXPECT_FALSE(l.clock.chordJoinOpen());
}

TEST(ArpClock, LegatoHoldsANoteOverAndGlidesToTheNext)
{
    Layer l;
    l.record[kArpGate] = 127;
    l.legatoPortamento = true;
    l.inputs.portamento = true;
    l.press({C, E, G});
    // Steps fall at 0, 125, 250 and 375, and 376 ticks are the fewest that include the last. The
    // first starts the voice and the other three only glide it, the last one back to C.
    l.run(376);
    EXPECT_EQ(l.voices.of(Event::kStart).size(), 1u);
    const std::vector<Event> glides = l.voices.of(Event::kGlide);
    ASSERT_EQ(glides.size(), 3u);
    EXPECT_EQ(glides[0].key, E);
    EXPECT_EQ(glides[1].key, G);
    EXPECT_EQ(glides[2].key, C);
    EXPECT_TRUE(l.voices.of(Event::kRelease).empty());

    Layer staccato; // without legato: each note ends before the next starts
    // A gate of 100 ends a note after 100 / 127 * 125 = 98 ticks, 27 before the next step. The
    // fourth note starts at 375 and is still sounding when the run ends, hence four starts and
    // three releases.
    staccato.record[kArpGate] = 100;
    staccato.inputs.portamento = true;
    staccato.press({C, E, G});
    staccato.run(376);
    EXPECT_EQ(staccato.voices.of(Event::kStart).size(), 4u);
    EXPECT_EQ(staccato.voices.of(Event::kRelease).size(), 3u);
    EXPECT_TRUE(staccato.voices.of(Event::kGlide).empty());
}

TEST(ArpClock, RestsEndTheSoundingNoteAndReleasingTheKeysStopsTheArpeggio)
{
    Layer l;
    l.record.pattern({{64, 0, 0, 100}, {0, 0, 0, 0}});
    l.press({C});
    l.run(260);
    const std::vector<Event> starts = l.voices.of(Event::kStart);
    ASSERT_EQ(starts.size(), 2u); // steps 0 and 2; step 1 rests
    EXPECT_NEAR(starts[1].tick, 250, 1);
    const std::vector<Event> releases = l.voices.of(Event::kRelease);
    ASSERT_GE(releases.size(), 1u);
    EXPECT_NEAR(releases[0].tick, 125 * 64 / 127.0 * 2, 1.0); // a gate of 2 steps times the gate byte

    // The note begun at 250 would last 126 ticks, to about 376. It is still sounding at tick 260,
    // so a release on the very next tick can only come from the empty play list.
    l.releaseAll();
    l.run(1);
    EXPECT_EQ(l.voices.events.back().kind, Event::kRelease); // no key held: the note ends now
    const size_t count = l.voices.events.size();
    l.run(500);
    EXPECT_EQ(l.voices.events.size(), count);
}

TEST(ArpClock, VelocityScalesWithTheStepVelocityAndTheFirstStepRestartsTheLfos)
{
    struct Case { int8_t stepVelocity; int keyVelocity; int want; };
    // The start velocity is key times step / 127, rounded: 100 * 63 / 127 = 49.6 gives 50.
    // Negative step velocities give 0, and a step with velocity 0 still starts its voice.
    const Case cases[] = {{127, 100, 100}, {63, 100, 50}, {0, 127, 0}, {-128, 127, 0}, {-1, 127, 0}};
    for (const Case& c : cases) {
        Layer l;
        l.record.pattern({{32, 0, 0, c.stepVelocity}});
        l.press({C}, c.keyVelocity);
        l.run(200);
        const std::vector<Event> starts = l.voices.of(Event::kStart);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0].velocity, c.want) << int(c.stepVelocity);
        ASSERT_EQ(l.voices.of(Event::kLfoRestart).size(), 1u);
        EXPECT_EQ(l.voices.of(Event::kLfoRestart)[0].tick, 0);
    }
}

TEST(ArpClock, ClearedClocksForgetTheirNoteAndRecord)
{
    Layer l;
    l.inputs.shuffle = 1.0f;
    l.press({C});
    l.run(3);
    // The running flag is set by hand to show that clear leaves it alone, while the note, the gate
    // and the record go back to their empty values.
    l.clock.setRunning(true);
    l.clock.clear();
    EXPECT_TRUE(l.clock.running());
    EXPECT_EQ(l.clock.currentNote(), -1);
    EXPECT_EQ(l.clock.gateFraction(), 1.0);
    EXPECT_EQ(l.clock.record(), nullptr);
    l.run(400); // no record in use: nothing swings, nothing reads through a null record
    for (const Event& e : l.voices.of(Event::kStart))
        EXPECT_EQ(e.offset, 0);
    EXPECT_EQ(l.clock.swingCounter(), 0);
}

TEST(ArpClock, EditorPositionIsTheLastStepPlusThePhase)
{
    Layer l;
    l.record.pattern({{32, 0, 0, 100}, {32, 0, 0, 100}, {32, 0, 0, 100}});
    // Before a key is held there is no step to show, and the position is -1.
    EXPECT_EQ(arpPosition(l.arp, l.clock), -1.0);
    l.press({C});
    // The second step begins at 125 and 62 of its 125 ticks have passed, so the position is step 1
    // plus 0.496.
    l.run(125 + 62);
    EXPECT_NEAR(arpPosition(l.arp, l.clock), 1.5, 0.01);
}

} // namespace
} // namespace orvan
