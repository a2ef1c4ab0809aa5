/*
 * Loads a large generated set through loadSampleFile and compares each zone with its source,
 * sample by sample, together with guards, key map and progress. The expected values follow from
 * the source zones alone. A log passed as the callback context records the fractions and whether a
 * call came from another thread, and a counter of started workers, read before and after the load,
 * shows whether workers took part.
 */
#include "engine/samples/ZoneDecoding.h"
#include "tests/samples/SampleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace orvan;
using orsenc::ZoneSource;

namespace {

// A set big enough to be decoded on workers: mono and stereo, one-shot and looping, 16- and
// 24-bit zones of a noisy decaying tone, with overlapping key ranges.
std::vector<ZoneSource> largeSet()
{
    std::vector<ZoneSource> zones;
    for (int k = 0; k < 10; ++k) {
        // Over k = 0..9, stereo falls on 1, 4 and 7, wide on 2 and 6, and a loop on the odd k.
        const bool stereo = k % 3 == 1, wide = k % 4 == 2;
        const int frames = 90000 + 7919 * k;
        const int loopStart = k % 2 ? frames / 3 : -1;
        zones.push_back(sampletest::makeZone(frames, 40 + k, 36 + 6 * k, 50 + 6 * k, loopStart, [&](int c, int i) {
            const double tone = 20000 * std::exp(-i / 40000.0) * std::sin(0.01 * (k + 1) * i + c);
            const int32_t v = static_cast<int32_t>(std::lrint(tone)) + ((i * 7919 + c * 31) % 97) - 48;
            // The added low byte is 0..255, so shifting right by 8 gives v back, also when v is
            // negative: -5 * 256 + 13 is -1267, and -1267 >> 8 is -5.
            return wide ? v * 256 + (i * 13) % 256 : v;
        }, stereo ? 2 : 1, 44100, wide));
    }
    return zones;
}

struct ProgressLog {
    // Taken where the log is constructed, so the log has to be created on the thread that calls
    // the loader.
    std::thread::id loader = std::this_thread::get_id();
    std::vector<float> fractions;
    bool offThread = false;
    static void call(void* self, float fraction)
    {
        auto* log = static_cast<ProgressLog*>(self);
        log->offThread |= std::this_thread::get_id() != log->loader;
        log->fractions.push_back(fraction);
    }
};

} // namespace

// The zones decoded on workers hold exactly the source samples and guards, the key map and
// the progress come out as a zone-by-zone load gives them, and every call of the progress
// callback is on the loading thread.
TEST(ParallelSetLoad, MatchesTheSourceZoneByZone)
{
    const std::vector<ZoneSource> zones = largeSet();
    File file;
    ASSERT_TRUE(sampletest::openBytes(file, orsenc::buildSampleFile(zones)));
    SampleSet set{};
    ProgressLog log;
    const uint64_t workersBefore = zoneDecodeWorkersStarted();
    ASSERT_EQ(loadSampleFile(file, set, &ProgressLog::call, &log), SampleLoadResult::Loaded);

    // total counts strides, with guards and slack, while decoded counts frames only, so even the
    // last fraction stays below 1.
    int64_t total = 0, decoded = 0;
    for (const ZoneSource& z : zones)
        total += channelStride(static_cast<int32_t>(z.channels[0].size())) * static_cast<int64_t>(z.channels.size());
    ASSERT_EQ(log.fractions.size(), zones.size());
    for (size_t k = 0; k < zones.size(); ++k) {
        const ZoneSource& z = zones[k];
        const SampleZone& zone = set.zones[k];
        const auto frames = static_cast<int32_t>(z.channels[0].size());
        ASSERT_EQ(zone.frames, frames) << "zone " << k;
        for (size_t c = 0; c < z.channels.size(); ++c) {
            const int16_t* channel = zone.data + c * channelStride(frames);
            for (int32_t i = 0; i < frames; ++i)
                ASSERT_EQ(channel[i], static_cast<int16_t>(z.wide ? z.channels[c][i] >> 8 : z.channels[c][i]))
                    << "zone " << k << " channel " << c << " sample " << i;
            EXPECT_EQ(channel[-1], channel[frames - 1]);
            for (int g = 0; g < kGuardSamplesAfter + kSlackSamples; ++g)
                EXPECT_EQ(channel[frames + g], channel[z.loopStart >= 0 ? z.loopStart + g : frames - 1]) << "zone " << k;
        }
        for (int key = z.lowKey; key <= z.highKey; ++key) {
            // Later zones win and each starts 6 keys higher: zone 0 covers 36..50 but zone 1
            // starts at 42, so zone 0 keeps 36..41.
            if (k + 1 == zones.size() || key < zones[k + 1].lowKey) {
                EXPECT_EQ(set.keyMap[key], &zone) << "key " << key;
            }
        }
        decoded += static_cast<int64_t>(frames) * static_cast<int64_t>(z.channels.size());
        EXPECT_EQ(log.fractions[k], static_cast<float>(static_cast<double>(decoded) / static_cast<double>(total)));
    }
    EXPECT_FALSE(log.offThread);
    // On a single core, or where the count is unknown and reported as 0, no workers are demanded.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(zoneDecodeWorkersStarted(), workersBefore) << "the zones were decoded on the loading thread alone";
    }
    unloadSampleSet(set);
}
