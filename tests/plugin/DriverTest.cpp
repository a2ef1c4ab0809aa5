/*
 * Drives the plugin through a Probe that records ticks, renders and notes with their sample
 * positions, and checks these against the 1/1000 s tick grid. A typical test creates the host,
 * starts the probe with a rate and block size, queues MIDI for the coming block and then processes
 * audio. Queuing comes first because event offsets count from the start of the next block.
 * Positions run on across blocks, so later checks depend on how many samples went before.
 */
#include "Probe.h"

#include "plugin/PluginConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvan;
using namespace orvan::test;

namespace {

// Runs frames of audio in blocks of the given size, in replacing mode.
void run(Probe& p, int32_t total, int32_t block)
{
    StereoBlock b(block);
    // The last block is cut to what is left: 44100 frames in blocks of 64 are 689 full blocks and
    // one of 4.
    for (int32_t done = 0; done < total; done += block)
        p.replacing(b, std::min(block, total - done));
}

} // namespace

TEST(Driver, TicksFallAtTheirSamples)
{
    const struct {
        float rate;
        int32_t block;
    } cases[] = {{44100.0f, 64}, {44100.0f, 100}, {44100.0f, 7}, {48000.0f, 64}, {48000.0f, 500}, {96000.0f, 1000}};
    for (const auto& c : cases) {
        TestHost host;
        Probe p;
        p.start(c.rate, c.block);
        const int32_t total = static_cast<int32_t>(c.rate); // one second
        run(p, total, c.block);
        const double perTick = c.rate / 1000.0;
        // Ticks 0 to 999 fall inside the second. Tick 1000 lies exactly at its end and may or may
        // not have been run yet, so 1001 is allowed too.
        ASSERT_GE(p.ticks.size(), 1000u) << c.rate << "/" << c.block;
        ASSERT_LE(p.ticks.size(), 1001u);
        for (size_t k = 0; k < p.ticks.size(); ++k) {
            // Each tick at the first sample at or after k ticks of time.
            EXPECT_NEAR(static_cast<double>(p.ticks[k].position), std::floor(k * perTick), 1.0)
                << c.rate << "/" << c.block << " tick " << k;
            if (k > 0) {
                // At 44100 Hz a tick lasts 44.1 samples, so gaps are 44 or 45. At 48000 Hz both
                // bounds are 48 and no other gap passes.
                const int64_t gap = p.ticks[k].position - p.ticks[k - 1].position;
                EXPECT_TRUE(gap == static_cast<int64_t>(perTick) || gap == static_cast<int64_t>(std::ceil(perTick)))
                    << gap;
            }
        }
        EXPECT_EQ(p.elapsedSamples(), total);
        // Renders tile the second without gaps or overlaps, none longer than a tick.
        int64_t at = 0;
        // The field a of a render holds its length in frames; adding these up has to lead exactly
        // to the next render's position.
        for (const auto& r : p.renders) {
            EXPECT_EQ(r.position, at);
            EXPECT_LE(r.a, static_cast<int32_t>(std::ceil(perTick)));
            at += r.a;
        }
        EXPECT_EQ(at, total);
    }
}

TEST(Driver, FirstTicksAt44100With64FrameBlocks)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    run(p, 128, 64);
    ASSERT_GE(p.ticks.size(), 3u);
    EXPECT_EQ(p.ticks[0].position, 0);
    // Ticks are due at 44.1 and 88.2 samples and land on 44 and 88; the fraction must carry over
    // between ticks and not be dropped.
    EXPECT_EQ(p.ticks[1].position, 44);
    EXPECT_EQ(p.ticks[2].position, 88); // sample 24 of the second block
}

TEST(Driver, BlockShorterThanTickDistanceRendersOnceWithoutTick)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    run(p, 64, 64); // last tick at 44, the next one at 88
    const size_t ticks = p.ticks.size(), renders = p.renders.size();
    StereoBlock b(10);
    MidiList midi;
    // The short block covers samples 64 to 73, so this event sits at sample 69, between the ticks
    // at 44 and 88. It has to outlive its own block.
    midi.add(5, 0x90, 60, 100);
    p.processEvents(midi.get());
    p.replacing(b, 10);
    EXPECT_EQ(p.ticks.size(), ticks);
    EXPECT_EQ(p.renders.size(), renders + 1);
    EXPECT_TRUE(p.notes.empty()); // waits for the next tick
    run(p, 64, 64);
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0].position, 88);
}

TEST(Driver, EventsDispatchAtTheTickThatCoversThem)
{
    // An event plays at the tick that starts its stretch of time, which can be before its own
    // sample: offsets 44 to 87 all play at 44. Offset 511 belongs to tick 11, due at 485.1, since
    // the next one comes at 529.2.
    const struct {
        int32_t offset;
        int64_t tick;
    } cases[] = {{0, 0}, {40, 0}, {43, 0}, {44, 44}, {87, 44}, {88, 88}, {511, 485}};
    for (const auto& c : cases) {
        TestHost host;
        Probe p;
        p.start(44100.0f, 512);
        MidiList midi;
        midi.add(c.offset, 0x99, 60, 100); // channel 10 lands on channel 0
        p.processEvents(midi.get());
        run(p, 512, 512);
        ASSERT_EQ(p.notes.size(), 1u) << c.offset;
        EXPECT_EQ(p.notes[0].position, c.tick) << c.offset;
        EXPECT_EQ(p.notes[0].a, 0);
    }
}

TEST(Driver, LateOffsetsAreClampedIntoTheirBlock)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    MidiList midi;
    midi.add(100000, 0x90, 60, 100).add(-5, 0x90, 62, 100);
    p.processEvents(midi.get());
    run(p, 64, 64);
    ASSERT_EQ(p.notes.size(), 2u);
    EXPECT_EQ(p.notes[0].b, 60);
    EXPECT_EQ(p.notes[0].position, 44); // clamped to sample 63
    // The offset of -5 is smaller, yet this note stays second: events keep the order in which the
    // host sent them.
    EXPECT_EQ(p.notes[1].b, 62);
    // Nothing is held back for the next block.
    MidiList next;
    next.add(0, 0x90, 64, 100);
    p.processEvents(next.get());
    run(p, 64, 64);
    ASSERT_EQ(p.notes.size(), 3u);
    // Offset 0 of the second block is sample 64. The tick at 44 has passed, so the note goes out
    // at 88.
    EXPECT_EQ(p.notes[2].position, 88);
}

TEST(Driver, LongHostBlockIsRenderedInPieces)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 256);
    p.setTargetGain(0, 1.0f);
    MidiList midi;
    midi.add(1500, 0x90, 60, 100);
    p.processEvents(midi.get());
    // The host passes 5000 frames although 256 were announced at the start. The fill value -7
    // marks frames that were never written.
    StereoBlock b(5000, -7.0f);
    p.replacing(b, 5000);
    int64_t at = 0;
    for (const auto& r : p.renders) {
        EXPECT_EQ(r.position, at);
        at += r.a;
    }
    EXPECT_EQ(at, 5000);
    EXPECT_EQ(p.elapsedSamples(), 5000);
    for (size_t k = 0; k < p.ticks.size(); ++k)
        EXPECT_NEAR(static_cast<double>(p.ticks[k].position), std::floor(k * 44.1), 1.0);
    ASSERT_EQ(p.notes.size(), 1u);
    // Tick 34 is due at 1499.4 samples. The two checks accept the tick whose stretch contains
    // sample 1500 without fixing its rounding.
    EXPECT_LE(p.notes[0].position, 1500);
    EXPECT_GT(p.notes[0].position + 44, 1500);
    for (float v : b.left)
        ASSERT_NE(v, -7.0f); // every frame written
}

TEST(Driver, SilenceWithoutAUsableSampleRate)
{
    struct Case {
        float rate;
        bool giveTime;
        double timeRate;
    };
    // Zero, negative and NaN rates give no tick length at all, and at 500 Hz a tick would last
    // half a sample. The output must still be overwritten with zeros, or the 3.0 already in the
    // buffer would be heard.
    const Case silent[] = {{0.0f, false, 0.0}, {-44100.0f, false, 0.0}, {NAN, false, 0.0}, {500.0f, false, 0.0}};
    for (const auto& c : silent) {
        TestHost host;
        Probe p;
        p.start(c.rate, 64);
        StereoBlock b(64, 3.0f);
        p.replacing(b, 64);
        EXPECT_TRUE(p.ticks.empty()) << c.rate;
        EXPECT_TRUE(p.renders.empty());
        for (float v : b.left)
            ASSERT_EQ(v, 0.0f);
    }
    // A zero rate in the time information falls back to the host's sample rate.
    const Case fallback[] = {{48000.0f, true, 0.0}, {48000.0f, true, -1.0}, {48000.0f, true, INFINITY}};
    for (const auto& c : fallback) {
        TestHost host;
        host.giveTime = true;
        host.time.sampleRate = c.timeRate;
        Probe p;
        p.start(c.rate, 96);
        run(p, 960, 96);
        // 960 samples hold 20 ticks of 48 samples; counting the one at sample 0 as well makes 21.
        ASSERT_EQ(p.ticks.size(), 21u) << c.timeRate; // the last one at the end of the last block
        EXPECT_EQ(p.ticks[20].position, 20 * 48);
    }
}

TEST(Driver, ElapsedSamplesCountRenderedFrames)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 100);
    run(p, 1000, 100);
    // Tick boundaries split the ten blocks into smaller renders, and the sum still has to come out
    // at exactly 1000.
    EXPECT_EQ(p.elapsedSamples(), 1000);
}

TEST(Driver, SongPositionFollowsTheHostAndExtrapolates)
{
    TestHost host;
    host.giveTime = true;
    host.time.tempo = 90.0;
    host.time.ppqPos = 8.0;
    Probe p;
    p.start(44100.0f, 441);
    run(p, 441, 441);
    EXPECT_DOUBLE_EQ(p.timeState().runningPpq, 8.0);
    // Eight quarter notes at four to the bar put the position at the start of bar 2, counted from
    // 0.
    EXPECT_DOUBLE_EQ(p.timeState().barPosition, 2.0);
    EXPECT_FLOAT_EQ(p.tempo(), 90.0f);
    run(p, 441, 441); // the host's position stands still: 0.01 s at 90 bpm
    // 441 samples at 44100 Hz are 0.01 s, and 90 bpm is 1.5 quarter notes per second, so the
    // position moves on by 0.015.
    EXPECT_NEAR(p.timeState().runningPpq, 8.015, 1e-12);
    host.time.flags = 0; // tempo not valid: the copy says 120
    run(p, 441, 441);
    // The tempo field still holds 90 here, so reading it without looking at the flags would fail
    // this check.
    EXPECT_FLOAT_EQ(p.tempo(), 120.0f);
}
