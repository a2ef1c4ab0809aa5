/*
 * Feeds raw MIDI messages to a Probe and checks the notes, note-offs, controllers and bends it
 * records, along with the channel state. processEvents only queues the messages; they take effect
 * while a later block runs, which is why send() does both. Tests that look at the queue itself or
 * at timing call the two steps separately. Table-driven tests build a new Fixture for each case,
 * so records and channel state start afresh.
 */
#include "Probe.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;

namespace {

struct Fixture {
    TestHost host;
    Probe p;
    Fixture() { p.start(44100.0f, 64); }
    void send(MidiList& midi)
    {
        p.processEvents(midi.get());
        StereoBlock b(64);
        p.replacing(b, 64);
    }
};

} // namespace

TEST(Midi, DataBytesAreSevenBit)
{
    Fixture f;
    MidiList midi;
    midi.add(0, 0x90, 0x80 | 60, 0xFF)   // note 60, velocity 127
        .add(0, 0xB3, 0x80 | 5, 0x80 | 64) // controller 5, not a note-off kind
        .add(0, 0x80, 0xFF, 0x40);        // note off of key 127
    f.send(midi);
    ASSERT_EQ(f.p.notes.size(), 1u);
    EXPECT_EQ(f.p.notes[0].b, 60);
    EXPECT_EQ(f.p.notes[0].c, 127);
    ASSERT_EQ(f.p.controllers.size(), 1u);
    EXPECT_EQ(f.p.controllers[0].b, 5);
    EXPECT_FLOAT_EQ(f.p.channel(0).controllers[5], 64 / 127.0f);
    ASSERT_EQ(f.p.noteOffs.size(), 1u);
    EXPECT_EQ(f.p.noteOffs[0].b, 0); // key 127 never played: the note map holds 0
}

TEST(Midi, OnlyChannelMessagesCountAndAllLandOnChannelZero)
{
    Fixture f;
    MidiList midi;
    // 0xF0 and 0xF8 are system messages and 0x40 is no status byte, so these three are dropped.
    // The two notes arrive on the channels numbered 15 and 5, counted from 0, and both are
    // reported on channel 0.
    midi.add(0, 0xF0, 1, 2).add(0, 0xF8, 0, 0).add(0, 0x40, 60, 100).add(0, 0x9F, 61, 100).add(0, 0x95, 62, 100);
    f.send(midi);
    ASSERT_EQ(f.p.notes.size(), 2u);
    for (const auto& n : f.p.notes)
        EXPECT_EQ(n.a, 0);
}

TEST(Midi, VelocityCurveAndEnds)
{
    // Curve 0 passes the velocity through, a positive curve raises it and a negative one lowers
    // it: 64 becomes 95 at 0.5 and 1 at -1. Full velocity stays 127 at -1, 0 and 1.
    const struct {
        float curve;
        int velocity;
        int32_t intValue;
    } cases[] = {
        {0.0f, 1, 1},      {0.0f, 127, 127}, {0.0f, 64, 64},   {1.0f, 127, 127}, {-1.0f, 127, 127},
        {1.0f, 1, 56},     {-1.0f, 64, 1},   {-1.0f, 1, 1},    {0.5f, 64, 95},
        // Curves past the useful range stay in 0..1; a note on keeps at least 1/127.
        {-12.7f, 64, 1},   {12.7f, 64, 127}, {-1.0204082f, 64, 1},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.p.setVelocityCurve(0, c.curve);
        MidiList midi;
        midi.add(0, 0x90, 60, static_cast<uint8_t>(c.velocity));
        f.send(midi);
        ASSERT_EQ(f.p.notes.size(), 1u);
        EXPECT_EQ(f.p.notes[0].c, c.intValue) << c.curve << " " << c.velocity;
    }
}

TEST(Midi, NoteOffFollowsTheNoteMapAcrossTranspositions)
{
    Fixture f;
    f.p.setTranspose(0, 12);
    MidiList on;
    on.add(0, 0x90, 60, 100).add(0, 0x90, 120, 100);
    f.send(on);
    // Transposing between on and off proves that the off uses the key stored at note on. Key 60
    // sounded as 72 and key 120 as 132 limited to 127; computed afresh with -3, the offs would go
    // to 57 and 117 and leave both notes hanging.
    f.p.setTranspose(0, -3);
    MidiList off;
    off.add(0, 0x80, 60, 0).add(0, 0x90, 120, 0); // velocity 0 is a note off
    f.send(off);
    ASSERT_EQ(f.p.notes.size(), 2u);
    EXPECT_EQ(f.p.notes[0].b, 72);
    EXPECT_EQ(f.p.notes[1].b, 127); // limited to 0..127
    ASSERT_EQ(f.p.noteOffs.size(), 2u);
    EXPECT_EQ(f.p.noteOffs[0].b, 72);
    EXPECT_EQ(f.p.noteOffs[1].b, 127);
}

TEST(Midi, PitchBend)
{
    // The centre gives exactly 0 and the bottom -1, while the top stays just below 1. One step
    // above the centre is about 0.000183 and one step below about -0.000122; the tolerance is fine
    // enough to tell them apart.
    const struct {
        uint8_t lsb, msb;
        float value;
    } cases[] = {{0, 0x40, 0.0f}, {0, 0, -1.0f}, {0x7F, 0x7F, 0.99999988f}, {1, 0x40, 0.00018310547f}, {0x7F, 0x3F, -0.00012207031f}};
    for (const auto& c : cases) {
        Fixture f;
        MidiList midi;
        midi.add(0, 0xE0, c.lsb, c.msb);
        f.send(midi);
        ASSERT_EQ(f.p.bends.size(), 1u);
        EXPECT_NEAR(f.p.bends[0], c.value, 1e-6f) << int(c.msb) << ":" << int(c.lsb);
        EXPECT_LT(f.p.bends[0], 1.0f);
        EXPECT_FLOAT_EQ(f.p.channel(0).pitchBend, f.p.bends[0]);
    }
}

TEST(Midi, SustainPressureAndProgram)
{
    Fixture f;
    MidiList midi;
    // The pedal switches between 63 and 64: this value turns sustain on, and the 63 sent later
    // turns it off.
    midi.add(0, 0xB0, 64, 64);
    f.send(midi);
    EXPECT_TRUE(f.p.channel(0).sustain);
    EXPECT_FLOAT_EQ(f.p.channel(0).controllers[64], 64 / 127.0f);
    MidiList more;
    more.add(0, 0xB0, 64, 63).add(0, 0xD0, 127, 0).add(0, 0xA0, 60, 127).add(0, 0xC0, 5, 0).add(0, 0xC0, 0, 0);
    f.send(more);
    EXPECT_FALSE(f.p.channel(0).sustain);
    EXPECT_FLOAT_EQ(f.p.channel(0).pressure, 1.0f);
    EXPECT_FLOAT_EQ(f.p.channel(0).polyPressure[60], 1.0f);
    EXPECT_EQ(f.p.getProgram(), 0); // program 5 is outside the host's list of one
}

TEST(Midi, ResetControllers)
{
    for (int number : {120, 123, 124, 125, 126, 127}) {
        Fixture f;
        f.p.channel(0).pressKey(60, 100);
        f.p.channel(0).controllers[1] = 0.3f;
        StereoBlock b(64);
        // 40 blocks are 2,560 samples, enough for the fade-in to finish, so the drop of the gain
        // to 0 below is a real change.
        for (int n = 0; n < 40; ++n)
            f.p.replacing(b, 64);
        MidiList waiting;
        waiting.add(0, 0x90, 61, 100);
        f.p.processEvents(waiting.get());
        // Called directly instead of through the queue, because running a block to deliver it
        // would also use up the waiting note that the count below looks for.
        f.p.controller(0, number, 0.0f);
        EXPECT_EQ(f.p.channel(0).heldCount, 0) << number;
        EXPECT_FLOAT_EQ(f.p.channel(0).controllers[1], 0.3f);
        EXPECT_EQ(f.p.eventQueue().count(), 1) << "notes-only resets keep the queue";
        EXPECT_EQ(f.p.currentGain(0), 0.0f);
        f.p.replacing(b, 64);
        EXPECT_LT(b.left[0], 0.5f); // fades in again
    }
    Fixture f;
    for (int c = 0; c < 16; ++c) {
        f.p.channel(c).controllers[7] = 0.2f;
        f.p.channel(c).controllers[1] = 0.3f;
        f.p.channel(c).sustain = true;
    }
    MidiList midi;
    // The message names only channel 0, yet all 16 channels are reset: controller 7 returns to 1
    // and sustain ends, while controller 1 keeps its value.
    midi.add(0, 0xB0, 121, 0);
    f.send(midi);
    for (int c = 0; c < 16; ++c) {
        EXPECT_FLOAT_EQ(f.p.channel(c).controllers[7], 1.0f) << c;
        EXPECT_FLOAT_EQ(f.p.channel(c).controllers[1], 0.3f);
        EXPECT_FALSE(f.p.channel(c).sustain);
    }
}

TEST(Midi, FullQueueDropsTheOldestAndKeepsOrder)
{
    Fixture f;
    MidiList midi;
    // The queue holds 1,024 events, so of 1,030 the first six are lost. The first note played is
    // therefore 6, and note n is (n + 6) % 128.
    for (int i = 0; i < 1030; ++i)
        midi.add(0, 0x90, static_cast<uint8_t>(i % 128), 100);
    f.p.processEvents(midi.get());
    EXPECT_EQ(f.p.eventQueue().count(), 1024);
    StereoBlock b(64);
    f.p.replacing(b, 64);
    ASSERT_EQ(f.p.notes.size(), 1024u);
    for (size_t n = 0; n < f.p.notes.size(); ++n)
        ASSERT_EQ(f.p.notes[n].b, static_cast<int>((n + 6) % 128)) << n;
}

TEST(Midi, EventsWaitingPastTheLastTickGoToTheNextBlock)
{
    Fixture f;
    StereoBlock b(64);
    f.p.replacing(b, 20); // ticks at 0; the next one at 44
    MidiList midi;
    midi.add(30, 0x90, 60, 100);
    f.p.processEvents(midi.get());
    // This block covers samples 20 to 39 and contains no tick, so the note has to wait. The third
    // block, from 40 to 59, takes it at its tick at 44.
    f.p.replacing(b, 20);
    EXPECT_TRUE(f.p.notes.empty());
    f.p.replacing(b, 20);
    ASSERT_EQ(f.p.notes.size(), 1u);
    EXPECT_EQ(f.p.notes[0].position, 44);
}
