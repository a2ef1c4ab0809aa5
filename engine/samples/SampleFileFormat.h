#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan {

// The ".ors" sample file: an int32 zone count (1..128), that many 28-byte zone headers, then
// per zone one packed block per channel. A first int32 above 128 marks the old layout: 21
// headers from offset 0 and no count. All integers are little-endian.
struct SampleZoneHeader {
    int32_t sampleRate;
    int32_t frames;      // samples per channel; 0 ends the zone list
    int32_t loopStart;
    uint8_t rootKey;
    int8_t lowKey;
    int8_t highKey;
    uint8_t flags;       // kZoneLoops, kZoneStereo
    int32_t packedSize1; // 0: the zone has no data
    int32_t packedSize2;
    int32_t reserved;
};

static_assert(sizeof(SampleZoneHeader) == 28);
static_assert(offsetof(SampleZoneHeader, rootKey) == 12);
static_assert(offsetof(SampleZoneHeader, packedSize1) == 16);

constexpr uint8_t kZoneLoops = 0x01;
constexpr uint8_t kZoneStereo = 0x02;
constexpr int kMaxSampleZones = 128;
constexpr int kLegacySampleZones = 21;

} // namespace orvan
