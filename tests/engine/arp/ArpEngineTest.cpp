// The arpeggiator inside the engine: its record edited and applied while it plays, as the
// editor does, with keys released under it. Run by the sanitizer builds, these catch any
// read past a pattern, play list or octave range.

#include "tests/engine/synth/EngineFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace orvan {
namespace {

using namespace preset;
using synthtest::Engine;

int gatedVoices(Engine& e)
{
    int n = 0;
    for (int32_t i = 0; i < e.pool().activeCount(); ++i)
        n += e.voice(i).gate ? 1 : 0;
    return n;
}

// Keys of the voices started during the ticks, each checked against the key range.
std::set<int> run(Engine& e, int ticks)
{
    std::set<int> keys;
    for (int t = 0; t < ticks; ++t) {
        e.run(1);
        for (int32_t i = 0; i < e.pool().activeCount(); ++i) {
            const int note = e.voice(i).note;
            EXPECT_GE(note, 0);
            EXPECT_LE(note, 127);
            keys.insert(note);
        }
    }
    return keys;
}

TEST(ArpEngine, EditsAndReleasesWhileTheArpeggioPlaysStayInRange)
{
    struct Edit { const char* what; int8_t mode, octaves, length, loop; };
    const Edit edits[] = {
        {"pattern shortened, loop start past its end, octaves to none", kArpUpDown, -1, 3, 20},
        {"a pattern longer than the record holds", kArpUp, 5, 100, 0},
        {"chord mode through every octave", kArpChord, 9, 7, 6},
        {"a negative pattern length and loop start", kArpRandom, 2, -9, -50},
        {"modes past the table", 40, 1, 32, 31},
    };
    Engine e;
    int8_t* arp = e.record().arpeggiator;
    arp[kArpOn] = 1;
    arp[kArpMode] = kArpUp;
    arp[kArpOctaves] = 3;
    arp[kArpStepLength] = 0; // 1/64: a step every 31 ticks
    arp[kArpGate] = 100;
    arp[kArpPatternLength] = 32;
    for (int s = 0; s < 32; ++s) {
        arp[kArpPattern + 4 * s] = static_cast<int8_t>(s % 5 == 4 ? 0 : 24);
        arp[kArpPattern + 4 * s + 1] = static_cast<int8_t>(s % 3 - 1);
        arp[kArpPattern + 4 * s + 3] = 100;
    }
    e.apply();
    e.run(5); // the clock takes the record in
    const int keys[] = {40, 44, 47, 52, 56, 59, 100, 120};
    for (int k : keys)
        e.noteOn(k);
    EXPECT_GT(run(e, 400).size(), 4u);

    int released = 0;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        arp[kArpMode] = edit.mode;
        arp[kArpOctaves] = edit.octaves;
        arp[kArpPatternLength] = edit.length;
        arp[kArpLoopStart] = edit.loop;
        e.apply();
        e.noteOff(keys[released++]); // the play list shrinks under the walk
        EXPECT_FALSE(run(e, 300).empty());
    }
    for (int k : keys)
        e.noteOff(k);
    run(e, 50);
    EXPECT_EQ(gatedVoices(e), 0); // the layer lets go of every arpeggiated voice
}

TEST(ArpEngine, TheFirstStepRestartsTheArpeggiatorTriggeredLfo)
{
    Engine e;
    int8_t* arp = e.record().arpeggiator;
    arp[kArpOn] = 1;
    arp[kArpStepLength] = 2;
    arp[kArpGate] = 64;
    int8_t* lfo = e.record().layer[0].lfo[0];
    lfo[kLfoTrigger] = 2;  // restarted by the arpeggiator's first step
    lfo[kLfoPhase] = 32;   // a quarter cycle in
    lfo[kLfoRate] = 60;
    lfo[kLfoToPitch] = 1;  // in use
    e.apply();
    e.run(5);
    Lfo& layerLfo = e.state().layers[0].lfo[1];
    e.run(100);
    const double runningPhase = layerLfo.phase(0);
    e.noteOn(60);
    e.run(1);
    EXPECT_NE(runningPhase, layerLfo.phase(0));
    // Restarted at the start phase and ticked once since.
    const double perTick = Lfo::freeFrequency(60 * 0.007874016f) / 1000.0;
    EXPECT_NEAR(layerLfo.phase(0), 32 * 0.007874016 + perTick, 1e-4);
}

} // namespace
} // namespace orvan
