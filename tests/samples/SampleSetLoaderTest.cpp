/*
 * Builds sample files in memory, loads them and checks the resulting set: sample values, guards,
 * key map, block size and load result. The tests make zones with ramp, pack them with
 * buildSampleFile and, where a damaged or older layout is wanted, patch the bytes before the load.
 * Ramp values follow from frame, root key and channel, so an expected sample can be worked out by
 * hand. The last test calls loadSampleFile itself, because it shares one set between two owners.
 */
#include "tests/samples/SampleFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace orvan;
using orsenc::ZoneSource;

namespace {

// Frame i holds i * 10 + root, negated in the second channel and multiplied by 256 when wide, so
// with root 48 frame 99 holds 990 + 48 = 1038. A loopStart of -1 makes a one-shot zone.
ZoneSource ramp(int frames, int root, int low, int high, int loopStart = -1, bool stereo = false, bool wide = false)
{
    ZoneSource z;
    z.rootKey = root;
    z.lowKey = low;
    z.highKey = high;
    z.loopStart = loopStart;
    z.wide = wide;
    z.channels.assign(stereo ? 2 : 1, std::vector<int32_t>(frames));
    for (int c = 0; c < (stereo ? 2 : 1); ++c)
        for (int i = 0; i < frames; ++i)
            z.channels[c][i] = (wide ? 256 : 1) * ((c ? -1 : 1) * (i * 10 + root));
    return z;
}

struct Loaded : sampletest::LoadedSet {
    using LoadedSet::LoadedSet;
};

using sampletest::openBytes;
using sampletest::putInt32;

} // namespace

TEST(SampleSetLoader, ZonesGuardsAndKeyMap)
{
    Loaded l(orsenc::buildSampleFile({ramp(100, 48, 0, 59), ramp(50, 72, 55, 127, 10, true)}));
    ASSERT_EQ(l.result, SampleLoadResult::Loaded);
    const SampleZone& a = l.set.zones[0];
    const SampleZone& b = l.set.zones[1];
    EXPECT_EQ(a.frames, 100);
    EXPECT_EQ(a.loopEnd, 100);
    EXPECT_EQ(a.data[0], 48);
    EXPECT_EQ(a.data[99], 1038);
    EXPECT_EQ(a.data[-1], 1038) << "the guard before is the last sample";
    EXPECT_EQ(a.data[100], 1038);
    EXPECT_EQ(a.data[102], 1038);
    // Looping zone: bounds shifted by one, guards after are the loop start and the two after it.
    EXPECT_EQ(b.loopStart, 11);
    EXPECT_EQ(b.loopEnd, 51);
    EXPECT_EQ(b.data[50], b.data[10]);
    EXPECT_EQ(b.data[52], b.data[12]);
    for (int g = 0; g < kGuardSamplesAfter + kSlackSamples; ++g)
        EXPECT_EQ(b.data[50 + g], b.data[10 + g]) << "the slack continues the loop";
    EXPECT_EQ(a.data[100 + kGuardSamplesAfter + kSlackSamples - 1], 1038) << "and the last sample of a one-shot";
    // channelStride(50) is the distance between the first frames of two channels, so this is frame
    // 0 of channel 2: -(0 * 10 + 72).
    EXPECT_EQ(b.data[channelStride(50)], -72) << "channel 2 follows channel 1's guards and slack";
    // Later zones win on overlapping keys.
    EXPECT_EQ(l.set.keyMap[54], &a);
    EXPECT_EQ(l.set.keyMap[55], &b);
    EXPECT_EQ(l.set.keyMap[127], &b);
    // Three channel runs of 16-bit samples, one for mono zone a and two for stereo zone b, at two
    // bytes a sample.
    EXPECT_EQ(l.set.blockBytes, 2 * (channelStride(100) + 2 * channelStride(50)));
}

TEST(SampleSetLoader, WideZonesKeepTheirTopSixteenBits)
{
    Loaded l(orsenc::buildSampleFile({ramp(64, 60, 0, 127, -1, false, true)}));
    ASSERT_EQ(l.result, SampleLoadResult::Loaded);
    // The source held (i * 10 + 60) * 256, so dropping the low eight bits gives the plain ramp
    // back exactly.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(l.set.zones[0].data[i], i * 10 + 60);
}

TEST(SampleSetLoader, LegacyLayoutHasTwentyOneHeadersFromTheStart)
{
    // A first word above 128 is a sample rate: 21 headers from offset 0, no count.
    std::vector<uint8_t> modern = orsenc::buildSampleFile({ramp(40, 60, 0, 127)});
    // A header takes 28 bytes, so 21 of them fill 588 bytes and the sample data starts there. The
    // 20 headers left at zero describe no data.
    std::vector<uint8_t> legacy(21 * 28, 0);
    // The modern file has a 4-byte count before its one header, so the header is read from 4 and
    // the samples from 32.
    std::memcpy(legacy.data(), modern.data() + 4, 28);
    legacy.insert(legacy.end(), modern.begin() + 4 + 28, modern.end());
    Loaded l(legacy);
    ASSERT_EQ(l.result, SampleLoadResult::Loaded);
    EXPECT_EQ(l.set.zones[0].frames, 40);
    EXPECT_EQ(l.set.zones[0].sampleRate, 44100);
    EXPECT_EQ(l.set.keyMap[60], &l.set.zones[0]);
}

TEST(SampleSetLoader, DamagedFilesAreRefusedOrSilent)
{
    const std::vector<uint8_t> good = orsenc::buildSampleFile({ramp(100, 48, 0, 127)});
    struct Case {
        const char* what;
        // Byte offset in the file: the count is at 0 and the first header starts at 4, which puts
        // its sample rate at 4, its frames at 8, its loop start at 12 and its packed size at 20.
        size_t at;
        int32_t value;
        SampleLoadResult expected;
    } cases[] = {
        {"frames beyond what the packed size can hold", 8, 100000, SampleLoadResult::Unreadable},
        {"packed size beyond the file", 20, 1 << 20, SampleLoadResult::Unreadable},
        {"negative packed size", 20, -5, SampleLoadResult::Unreadable},
        {"sample rate 0", 4, 0, SampleLoadResult::Unreadable},
        {"negative frames", 8, -1, SampleLoadResult::Unreadable},
        {"count of 0: a set without zones", 0, 0, SampleLoadResult::Loaded},
        {"negative count", 0, -3, SampleLoadResult::Loaded},
        {"count past the file", 0, 100, SampleLoadResult::Unreadable},
        {"a one-shot zone's loop start is not used, INT_MIN included", 12, INT32_MIN, SampleLoadResult::Loaded},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        putInt32(bytes, c.at, c.value);
        Loaded l(bytes);
        EXPECT_EQ(l.result, c.expected) << c.what;
        if (c.expected != SampleLoadResult::Loaded) {
            EXPECT_EQ(l.set.block, nullptr) << c.what;
        }
    }
    // Two packed sizes whose sum does not fit 32 bits must not pass as a small total.
    std::vector<uint8_t> wrapping = orsenc::buildSampleFile({ramp(100, 48, 0, 127, -1, true)});
    // 0x7FFFFF87 is 2^31 - 121; two of them make 2^32 - 242, which a signed 32-bit sum would hold
    // as -242. Offsets 16 and 20 in the header are the packed sizes of the two channels.
    putInt32(wrapping, 4 + 16, 0x7FFFFF87);
    putInt32(wrapping, 4 + 20, 0x7FFFFF87);
    EXPECT_EQ(Loaded(wrapping).result, SampleLoadResult::Unreadable);
    std::vector<uint8_t> loopPastEnd = orsenc::buildSampleFile({ramp(100, 48, 0, 127, 5)});
    // Frames run from 0 to 99, so a loop start of 100 is the first value out of range.
    putInt32(loopPastEnd, 12, 100);
    EXPECT_EQ(Loaded(loopPastEnd).result, SampleLoadResult::Unreadable);
    // 10 cuts inside the first header; the other length loses only the last byte of the sample
    // data.
    for (size_t cut : {size_t(10), good.size() - 1}) {
        Loaded l(std::vector<uint8_t>(good.begin(), good.begin() + cut));
        EXPECT_EQ(l.result, SampleLoadResult::Unreadable) << cut;
    }
}

TEST(SampleSetLoader, KeyRangesOutsideTheKeyboardAreIgnored)
{
    // -10..5 is clipped to keys 0..5, and -20..-1 reaches no key at all.
    Loaded l(orsenc::buildSampleFile({ramp(20, 60, -10, 5), ramp(20, 60, -20, -1), ramp(20, 60, 120, 127)}));
    ASSERT_EQ(l.result, SampleLoadResult::Loaded);
    EXPECT_EQ(l.set.keyMap[0], &l.set.zones[0]);
    EXPECT_EQ(l.set.keyMap[5], &l.set.zones[0]);
    EXPECT_EQ(l.set.keyMap[6], nullptr);
    EXPECT_EQ(l.set.keyMap[127], &l.set.zones[2]);
}

TEST(SampleSetLoader, SharingCountsUsersAndStopsAtTheFirstHole)
{
    std::vector<uint8_t> bytes = orsenc::buildSampleFile({ramp(20, 40, 0, 50), ramp(20, 60, 51, 70), ramp(20, 80, 71, 127)});
    putInt32(bytes, 4 + 28 + 16, 0); // zone 1 has no data: a hole
    // Drop zone 1's block from the data so the others still line up.
    const std::vector<uint8_t> full = orsenc::buildSampleFile({ramp(20, 40, 0, 50), ramp(20, 60, 51, 70), ramp(20, 80, 71, 127)});
    // Both sizes come from the untouched copy, since zone 1's size was just set to 0 in bytes.
    int32_t size0, size1;
    std::memcpy(&size0, &full[4 + 16], 4);
    std::memcpy(&size1, &full[4 + 28 + 16], 4);
    const size_t data = 4 + 3 * 28;
    bytes.erase(bytes.begin() + data + size0, bytes.begin() + data + size0 + size1);

    SampleSet first{}, second{};
    File file;
    ASSERT_TRUE(openBytes(file, bytes));
    ASSERT_EQ(loadSampleFile(file, first), SampleLoadResult::Loaded);
    // The frame count in the header was not patched; the packed size of 0 is what makes the zone
    // empty.
    EXPECT_EQ(first.zones[1].frames, 0);
    EXPECT_NE(first.keyMap[100], nullptr);
    shareSampleSet(first, second);
    EXPECT_EQ(first.block->users, 2);
    EXPECT_EQ(second.blockBytes, 0);
    EXPECT_NE(second.keyMap[10], nullptr);
    EXPECT_EQ(second.keyMap[100], nullptr) << "the shared copy stops at the hole";
    unloadSampleSet(first);
    EXPECT_EQ(second.block->users, 1);
    EXPECT_EQ(second.zones[0].data[0], 40) << "the block outlives the loading slot";
    unloadSampleSet(second);
}
