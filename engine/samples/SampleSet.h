#pragma once

#include <cstdint>

namespace orvan {

// One playable zone of a loaded set. Loop bounds of a looping zone are the file's loop start
// plus 1 and frames plus 1: position frames reads the guard copy of the loop's first sample.
struct SampleZone {
    int32_t sampleRate;
    int32_t frames; // 0: empty zone
    int32_t loopStart;
    int32_t loopEnd;
    uint8_t rootKey;
    uint8_t flags; // kZoneLoops, kZoneStereo
    int8_t lowKey;
    int8_t highKey;
    const int16_t* data; // channel 1's first sample; channel 2 starts channelStride(frames) later
};

// One channel in a sample block: a guard sample, the frames, three guards that let the player
// interpolate across the end or the loop point, then slack that continues them, so that reads
// just past a bounce or a rounding step stay inside the channel.
constexpr int32_t kGuardSamplesBefore = 1;
constexpr int32_t kGuardSamplesAfter = 3;
constexpr int32_t kSlackSamples = 4;
constexpr int64_t channelStride(int32_t frames)
{
    return int64_t(frames) + kGuardSamplesBefore + kGuardSamplesAfter + kSlackSamples;
}

// The decoded samples of one set, shared by every slot that names the set.
struct SampleBlock {
    int16_t* samples;
    int64_t count;
    int32_t users;
};

constexpr int kSampleSetZones = 128;
constexpr int kSampleSetNameCapacity = 32;

// What a slot holds of its set: the zone table, the key map and the shared block.
struct SampleSet {
    SampleZone zones[kSampleSetZones];
    const SampleZone* keyMap[128];
    SampleBlock* block;
    int32_t blockBytes; // bytes this slot allocated (0 when empty or shared)
};

} // namespace orvan
