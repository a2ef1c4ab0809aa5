#include "engine/arp/Arpeggiator.h"
#include "engine/modulation/Lfo.h"
#include "plugin/model/ChannelState.h"
#include "tests/engine/TempoRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace orvan {
namespace {

// A preset applied on another thread while the audio thread walks the arpeggiator and ticks
// the LFO: the settings they share are atomics (checked under ThreadSanitizer) and every
// value read mid-change stays in range.
TEST(ConcurrentSettings, PresetWritesWhileTheAudioThreadPlays)
{
    ChannelState state;
    for (int k : {48, 52, 55, 60, 64})
        state.pressKey(k, 100);
    Arpeggiator arp(&state);
    Lfo lfo;
    lfo.setControlRate(1000.0f);
    arp.rebuildPlayList();

    std::atomic<bool> done{false};
    std::thread writer([&] {
        test::ArpRecord r;
        const int8_t custom[Lfo::kTableSize] = {};
        for (int i = 0; i < 4000; ++i) {
            r[preset::kArpMode] = static_cast<int8_t>(i % 7);
            r[preset::kArpOctaves] = static_cast<int8_t>(i % 4);
            r[preset::kArpPatternLength] = static_cast<int8_t>((i * 7) % 40);
            r[preset::kArpLoopStart] = static_cast<int8_t>(i % 33);
            r[preset::kArpPattern + 4 * (i % 32)] = static_cast<int8_t>(i % 100);
            arp.configure(r.data());
            lfo.setWaveform(i % 9, custom);
            lfo.setParameter(Lfo::kRate, (i % 100) / 100.0f);
            lfo.setParameter(Lfo::kSync, static_cast<float>(i & 1));
        }
        done = true;
    });
    int steps = 0, outOfRange = 0;
    while (!done || steps < 1000) {
        const int key = arp.nextStep();
        outOfRange += key < -1 || key > 127;
        lfo.tick(0);
        // The interpolated curve may overshoot its table (entries within +-128/127) by a
        // quarter at most, also while the table is being rewritten.
        outOfRange += !(std::fabs(lfo.value(0)) <= 1.27f);
        ++steps;
    }
    writer.join();
    EXPECT_EQ(outOfRange, 0);
}

} // namespace
} // namespace orvan
