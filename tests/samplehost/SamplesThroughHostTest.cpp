// Factory sample sets played through the built plug-in as a host plays them: a key replays
// its zone's recording at the recording's pitch, an octave up twice as fast; looping zones
// sustain; one-shot zones end.

#include "tests/samplehost/SampleHostSupport.h"

namespace orvan::samplehost {
namespace {

size_t at(double seconds) { return static_cast<size_t>(seconds * kRate); }

TEST(SamplesThroughHost, KeysReplayTheirRecordingsAtTheRecordedPitchAndOctavesAtTwiceTheSpeed)
{
    struct Case {
        const char* set;
        int root;       // the zone's root key, which names the take
        int key;
        int16_t tuning; // A4 in Hz: an octave of tuning moves a one-zone octave on the same take
        double speed;   // take samples per output sample
    };
    const Case cases[] = {
        {"0TestTone", 69, 69, 440, 1.0}, {"0TestTone", 69, 81, 440, 2.0}, {"0TestTone", 69, 57, 440, 0.5},
        {"Pluck", 64, 64, 440, 1.0},     {"Pluck", 64, 64, 880, 2.0},     {"Pluck", 40, 40, 220, 0.5},
        {"EPiano", 60, 60, 440, 1.0},    {"EPiano", 36, 36, 880, 2.0},    {"Pad", 48, 48, 440, 1.0},
    };
    double level[2] = {}; // per channel: the slot's pan sits a little off centre
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " key " + std::to_string(c.key) + " at A4 = " + std::to_string(c.tuning));
        auto r = sampleRecord((std::string("ROM/") + c.set).c_str());
        r->bank.tuning = c.tuning;
        SampleHost host(testContent(), *r);
        ASSERT_TRUE(host);
        host->noteOn(0, c.key, 100);
        const auto out = host->renderSeconds(1.0);
        const auto take = factoryTake(c.set, c.root);
        ASSERT_FALSE(take.empty());
        // After the voice's fade-in has left the DC blocker, up to the end of the take.
        const size_t to = std::min(at(0.9), static_cast<size_t>(double(take[0].size()) / c.speed) - 100);
        for (size_t channel = 0; channel < 2; ++channel) {
            const auto& played = take[std::min(channel, take.size() - 1)];
            const Replay replay =
                replayOf(out[channel], [&](double p) { return takeAt(played, p); }, c.speed, at(0.3), to);
            // The rest is the octave ratio's rounding to single precision; half a cent off leaves 0.04 and more.
            EXPECT_LT(replay.residual, 2e-3) << "channel " << channel;
            if (level[channel] == 0.0)
                level[channel] = replay.gain;
            EXPECT_NEAR(replay.gain, level[channel], 1e-3 * level[channel])
                << "channel " << channel << ": every set and pitch plays at one level";
        }
        EXPECT_EQ(host->violationTotal(), 0u);
    }
    EXPECT_GT(level[0], 0.1);
}

// A held key of a looping zone repeats its loop without end; a one-shot zone stops at its end.
TEST(SamplesThroughHost, LoopingZonesSustainAndOneShotZonesEnd)
{
    struct Case {
        const char* set;
        int root;
        int key;
        double loopSeconds; // of the take; 0: one-shot
        double takeSeconds;
    };
    const Case cases[] = {
        {"0TestTone", 69, 69, 1.0, 1.0}, {"0TestTone", 69, 75, 1.0, 1.0}, {"Pad", 48, 48, 2.0, 2.5},
        {"Pad", 60, 66, 2.0, 2.5},       {"Pluck", 52, 52, 0.0, 1.6},     {"EPiano", 48, 50, 0.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " key " + std::to_string(c.key));
        auto r = sampleRecord((std::string("ROM/") + c.set).c_str());
        SampleHost host(testContent(), *r);
        ASSERT_TRUE(host);
        host->noteOn(0, c.key, 100);
        // Seconds of output: the take is played faster by the key's distance from the root.
        const double speed = std::pow(2.0, (c.key - c.root) / 12.0);
        const double take = c.takeSeconds / speed, loop = c.loopSeconds / speed;
        const double seconds = 2.0 * take + 1.0;
        const auto out = host->renderSeconds(seconds);
        ASSERT_GT(rms(slice(out[0], 0.1, 0.1 + take * 0.5)), 0.01);
        if (c.loopSeconds == 0.0) {
            EXPECT_LT(peak(slice(out[0], take + 0.05, seconds)), 1e-4) << "silent after the take";
            continue;
        }
        // At the root a loop replays sample for sample, so one loop length later the output repeats.
        const size_t period = at(loop);
        const size_t from = at(take - loop + 0.2), to = out[0].size() - period;
        double difference = 0.0, signal = 0.0;
        for (size_t t = from; t < to; ++t) {
            difference += std::pow(double(out[0][t + period]) - out[0][t], 2);
            signal += double(out[0][t]) * out[0][t];
        }
        if (c.key == c.root) {
            EXPECT_LT(std::sqrt(difference / signal), 1e-4) << "the loop repeats exactly";
        }
        const double firstLoop = rms(slice(out[0], take - loop, take));
        EXPECT_GT(firstLoop, 0.01);
        EXPECT_NEAR(rms(slice(out[0], seconds - loop, seconds)), firstLoop, 0.02 * firstLoop)
            << "the last loop is as loud as the first";
        EXPECT_EQ(host->violationTotal(), 0u);
    }
}

} // namespace
} // namespace orvan::samplehost
