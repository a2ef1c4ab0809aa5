#include "engine/samples/SampleSetLoader.h"

#include "engine/samples/SampleDecoder.h"
#include "engine/samples/SampleFileFormat.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace orvan {
namespace {

constexpr int32_t kMinimumFileSize = 32;
constexpr int kPackedSlack = 8;
// A packed sample costs at least two bits of width code.
constexpr int64_t kMaxSamplesPerPackedByte = 4;
// The block size is kept in an int32 count of bytes.
constexpr int64_t kMaxBlockSamples = int64_t(1) << 30;

int32_t readInt32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

SampleZoneHeader parseHeader(const uint8_t* p)
{
    SampleZoneHeader h;
    h.sampleRate = readInt32(p);
    h.frames = readInt32(p + 4);
    h.loopStart = readInt32(p + 8);
    h.rootKey = p[12];
    h.lowKey = static_cast<int8_t>(p[13]);
    h.highKey = static_cast<int8_t>(p[14]);
    h.flags = p[15];
    h.packedSize1 = readInt32(p + 16);
    h.packedSize2 = readInt32(p + 20);
    h.reserved = readInt32(p + 24);
    return h;
}

bool hasSecondChannelBlock(const SampleZoneHeader& h) { return (h.flags & kZoneStereo) && h.packedSize2 != 0; }

bool packedSizeFits(int32_t packedSize, int32_t frames)
{
    return packedSize > 0 && static_cast<int64_t>(frames) <= (static_cast<int64_t>(packedSize) - 1) * kMaxSamplesPerPackedByte;
}

// Checks one zone header that carries data against what the file can hold.
bool headerIsPlausible(const SampleZoneHeader& h)
{
    if (h.sampleRate <= 0 || h.frames <= 0 || h.packedSize1 < 0 || h.packedSize2 < 0)
        return false;
    if ((h.flags & kZoneLoops) && (h.loopStart < 0 || h.loopStart >= h.frames))
        return false;
    if (!packedSizeFits(h.packedSize1, h.frames))
        return false;
    return !hasSecondChannelBlock(h) || packedSizeFits(h.packedSize2, h.frames);
}

void mapKeys(SampleSet& set, const SampleZone& zone)
{
    const int low = std::max<int>(zone.lowKey, 0);
    const int high = std::min<int>(zone.highKey, 127);
    for (int key = low; key <= high; ++key)
        set.keyMap[key] = &zone;
}

// Writes the guards and the slack around one channel of frames samples that starts at
// channel[0]: before it the last sample; after it the last sample again, or for a looping
// zone the loop continued from its start.
void writeGuards(int16_t* channel, int32_t frames, bool loops, int32_t loopStart)
{
    channel[-1] = channel[frames - 1];
    // A zone that does not loop may carry any loop start; only a looping one's is checked.
    const int32_t loopLength = loops ? frames - loopStart : 1;
    for (int32_t g = 0; g < kGuardSamplesAfter + kSlackSamples; ++g)
        channel[frames + g] = channel[loops ? loopStart + g % loopLength : frames - 1];
}

// Reads count bytes at the file's position into buffer and zeroes the slack behind them.
bool readPacked(File& file, std::vector<uint8_t>& buffer, int32_t count)
{
    std::fill(buffer.begin(), buffer.end(), 0);
    return file.read(buffer.data(), count) == count;
}

} // namespace

SampleLoadResult loadSampleFile(File& file, SampleSet& set, SampleLoadProgress progress, void* context)
{
    std::memset(&set, 0, sizeof set);
    const int64_t fileSize = file.size();
    if (fileSize < kMinimumFileSize)
        return SampleLoadResult::Unreadable;

    uint8_t countBytes[4];
    file.seek(0, File::fromBegin);
    if (file.read(countBytes, 4) != 4)
        return SampleLoadResult::Unreadable;
    int32_t count = readInt32(countBytes);
    int64_t headerStart = 4;
    if (count > kMaxSampleZones) {
        count = kLegacySampleZones;
        headerStart = 0;
    }
    if (count < 1)
        return SampleLoadResult::Loaded; // a set without zones
    const int64_t dataStart = headerStart + 28 * static_cast<int64_t>(count);
    if (dataStart > fileSize)
        return SampleLoadResult::Unreadable;
    std::vector<uint8_t> headerBytes(static_cast<size_t>(28 * count));
    file.seek(static_cast<int32_t>(headerStart), File::fromBegin);
    if (file.read(headerBytes.data(), static_cast<int32_t>(headerBytes.size())) != static_cast<int32_t>(headerBytes.size()))
        return SampleLoadResult::Unreadable;

    // Validate everything before allocating: the zones in use, their sizes within the file.
    std::vector<SampleZoneHeader> headers;
    int64_t packedTotal = 0, samplesTotal = 0;
    int32_t largestPacked = 0;
    for (int32_t k = 0; k < count; ++k) {
        const SampleZoneHeader h = parseHeader(&headerBytes[28 * static_cast<size_t>(k)]);
        if (h.frames == 0)
            break;
        headers.push_back(h);
        if (h.packedSize1 == 0)
            continue; // a hole: the zone stays empty
        if (!headerIsPlausible(h))
            return SampleLoadResult::Unreadable;
        const bool stereo = h.flags & kZoneStereo;
        packedTotal += static_cast<int64_t>(h.packedSize1) + (hasSecondChannelBlock(h) ? h.packedSize2 : 0);
        samplesTotal += channelStride(h.frames) * (stereo ? 2 : 1);
        largestPacked = std::max({largestPacked, h.packedSize1, hasSecondChannelBlock(h) ? h.packedSize2 : 0});
    }
    if (packedTotal > fileSize - dataStart || samplesTotal > kMaxBlockSamples)
        return SampleLoadResult::Unreadable;
    if (samplesTotal == 0)
        return SampleLoadResult::Loaded;

    std::vector<uint8_t> packed;
    auto* block = new (std::nothrow) SampleBlock{};
    int16_t* samples = static_cast<int16_t*>(std::malloc(static_cast<size_t>(samplesTotal) * sizeof(int16_t)));
    try {
        packed.resize(static_cast<size_t>(largestPacked) + kPackedSlack);
    } catch (const std::bad_alloc&) {
        packed.clear();
    }
    if (!block || !samples || packed.empty()) {
        delete block;
        std::free(samples);
        return SampleLoadResult::OutOfMemory;
    }
    block->samples = samples;
    block->count = samplesTotal;
    block->users = 1;
    set.block = block;
    set.blockBytes = static_cast<int32_t>(samplesTotal * 2);

    file.seek(static_cast<int32_t>(dataStart), File::fromBegin);
    int64_t at = 0, decoded = 0;
    for (size_t k = 0; k < headers.size(); ++k) {
        const SampleZoneHeader& h = headers[k];
        if (h.packedSize1 == 0)
            continue;
        const bool stereo = h.flags & kZoneStereo;
        const bool loops = h.flags & kZoneLoops;
        int16_t* first = samples + at + kGuardSamplesBefore;
        if (!readPacked(file, packed, h.packedSize1))
            break; // the checks above make this a read error: the rest stays empty
        decodeSamples16(first, static_cast<size_t>(h.frames), packed.data(), static_cast<size_t>(h.packedSize1));
        writeGuards(first, h.frames, loops, h.loopStart);
        at += channelStride(h.frames);
        decoded += h.frames;
        if (stereo) {
            int16_t* second = samples + at + kGuardSamplesBefore;
            if (hasSecondChannelBlock(h)) {
                if (!readPacked(file, packed, h.packedSize2))
                    break;
                decodeSamples16(second, static_cast<size_t>(h.frames), packed.data(), static_cast<size_t>(h.packedSize2));
            } else {
                std::memcpy(second, first, static_cast<size_t>(h.frames) * sizeof(int16_t));
            }
            writeGuards(second, h.frames, loops, h.loopStart);
            at += channelStride(h.frames);
            decoded += h.frames;
        }
        SampleZone& zone = set.zones[k];
        zone.sampleRate = h.sampleRate;
        zone.frames = h.frames;
        zone.loopStart = loops ? h.loopStart + 1 : h.loopStart;
        zone.loopEnd = loops ? h.frames + 1 : h.frames;
        zone.rootKey = h.rootKey;
        zone.flags = h.flags & (kZoneLoops | kZoneStereo);
        zone.lowKey = h.lowKey;
        zone.highKey = h.highKey;
        zone.data = first;
        mapKeys(set, zone);
        if (progress)
            progress(context, static_cast<float>(static_cast<double>(decoded) / static_cast<double>(samplesTotal)));
    }
    return SampleLoadResult::Loaded;
}

void shareSampleSet(const SampleSet& from, SampleSet& to)
{
    std::memset(&to, 0, sizeof to);
    std::memcpy(to.zones, from.zones, sizeof to.zones);
    to.block = from.block;
    if (to.block)
        ++to.block->users;
    for (const SampleZone& zone : to.zones) {
        if (zone.frames == 0)
            break;
        mapKeys(to, zone);
    }
}

void unloadSampleSet(SampleSet& set)
{
    if (set.block && --set.block->users <= 0) {
        std::free(set.block->samples);
        delete set.block;
    }
    std::memset(&set, 0, sizeof set);
}

} // namespace orvan
