/*
 * Loads a sample file into a SampleSet and manages the decoded block that several sets can share.
 * loadSampleFile checks the headers first, then allocates one block for all zones with data and
 * decodes into it, with worker threads for large sets; ZoneFiller enters each decoded zone in the
 * tables. The set starts zeroed, so a zone not decoded reads as empty. Loading gives the block one
 * user, shareSampleSet adds one and unloadSampleSet removes one, freeing the block with the last.
 * That count is not atomic, so such calls on one block must not overlap.
 */
#include "engine/samples/SampleSetLoader.h"

#include "engine/samples/SampleFileFormat.h"
#include "engine/samples/ZoneDecoding.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace orvan {
namespace {

constexpr int32_t kMinimumFileSize = 32;
// Sets of fewer samples decode faster than threads start.
constexpr int64_t kParallelDecodeSamples = int64_t(1) << 20;
constexpr unsigned kMaxDecodeWorkers = 3;
// A packed sample costs at least two bits of width code.
constexpr int64_t kMaxSamplesPerPackedByte = 4;
// The block size is kept in an int32 count of bytes.
constexpr int64_t kMaxBlockSamples = int64_t(1) << 30;

int32_t readInt32(const uint8_t* p)
{
    // Without the unsigned casts, p[3] << 24 would shift a byte of 128 or more into the sign bit
    // of an int.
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
    // One byte goes to the block's flags, so 11 packed bytes allow at most 40 frames. This ties
    // the memory a header can ask for to the size of the file.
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

// Keys below 0 are cut off and an empty range maps nothing. Where ranges overlap, the zone mapped
// last gets the key. The map stores the address of zone, so the zone table must not move while the
// map is in use.
void mapKeys(SampleSet& set, const SampleZone& zone)
{
    const int low = std::max<int>(zone.lowKey, 0);
    const int high = std::min<int>(zone.highKey, 127);
    for (int key = low; key <= high; ++key)
        set.keyMap[key] = &zone;
}

// Fills the zone table entry and the key map for a decoded zone and reports the progress.
struct ZoneFiller {
    SampleSet& set;
    int64_t samplesTotal;
    SampleLoadProgress progress;
    void* context;
    int64_t decoded = 0;

    static void call(void* self, const ZoneJob& job) { static_cast<ZoneFiller*>(self)->fill(job); }

    void fill(const ZoneJob& job)
    {
        const SampleZoneHeader& h = job.header;
        const bool loops = h.flags & kZoneLoops;
        SampleZone& zone = set.zones[job.zone];
        zone.sampleRate = h.sampleRate;
        zone.frames = h.frames;
        zone.loopStart = loops ? h.loopStart + 1 : h.loopStart;
        zone.loopEnd = loops ? h.frames + 1 : h.frames;
        zone.rootKey = h.rootKey;
        zone.flags = h.flags & (kZoneLoops | kZoneStereo);
        zone.lowKey = h.lowKey;
        zone.highKey = h.highKey;
        zone.data = job.first;
        mapKeys(set, zone);
        // Counts frames only, while samplesTotal includes 8 guard and slack samples a channel, so
        // the last report stays just below 1: a single mono zone of 1000 frames ends at 1000 /
        // 1008.
        decoded += h.frames * ((h.flags & kZoneStereo) ? 2 : 1);
        if (progress)
            progress(context, static_cast<float>(static_cast<double>(decoded) / static_cast<double>(samplesTotal)));
    }
};

// Threads that decode besides the loading thread, for a set worth spreading over them.
unsigned decodeWorkers(const std::vector<ZoneJob>& jobs, int64_t samplesTotal)
{
    if (jobs.size() < 2 || samplesTotal < kParallelDecodeSamples)
        return 0;
    // hardware_concurrency may return 0 when the number is unknown, which gives no workers. Two
    // zones on eight cores give min(3, 7, 1) = 1 worker beside the loading thread.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min({kMaxDecodeWorkers, cores > 1 ? cores - 1 : 0u, static_cast<unsigned>(jobs.size() - 1)});
}

} // namespace

SampleLoadResult loadSampleFile(File& file, SampleSet& set, SampleLoadProgress progress, void* context)
{
    // A block the set still holds is forgotten here, not released, so a set in use must go through
    // unloadSampleSet first.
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
    // The old layout has no count, so the first zone's sample rate, 44100 for example, is read in
    // its place and exceeds 128.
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
    int64_t largestZonePacked = 0;
    for (int32_t k = 0; k < count; ++k) {
        const SampleZoneHeader h = parseHeader(&headerBytes[28 * static_cast<size_t>(k)]);
        if (h.frames == 0)
            break;
        // A zone without data is recorded too, so that later zones keep their index from the file.
        headers.push_back(h);
        if (h.packedSize1 == 0)
            continue; // a hole: the zone stays empty
        if (!headerIsPlausible(h))
            return SampleLoadResult::Unreadable;
        const bool stereo = h.flags & kZoneStereo;
        packedTotal += packedZoneBytes(h);
        samplesTotal += channelStride(h.frames) * (stereo ? 2 : 1);
        largestZonePacked = std::max(largestZonePacked, packedZoneBytes(h));
    }
    if (packedTotal > fileSize - dataStart || samplesTotal > kMaxBlockSamples)
        return SampleLoadResult::Unreadable;
    if (samplesTotal == 0)
        return SampleLoadResult::Loaded;

    auto* block = new (std::nothrow) SampleBlock{};
    int16_t* samples = static_cast<int16_t*>(std::malloc(static_cast<size_t>(samplesTotal) * sizeof(int16_t)));
    // Decoding on workers holds all packed data at once; one zone's at a time otherwise.
    std::vector<ZoneJob> jobs;
    std::vector<uint8_t> packed;
    unsigned workers = 0;
    try {
        int64_t at = 0, packedAt = 0;
        for (size_t k = 0; k < headers.size(); ++k) {
            const SampleZoneHeader& h = headers[k];
            if (h.packedSize1 == 0)
                continue;
            // A mono zone of 1000 frames at offset 0 has its first sample at 1, after the guard,
            // and moves at to 1008, so the next zone's first sample is at 1009.
            jobs.push_back({h, k, samples + at + kGuardSamplesBefore, packedAt});
            at += channelStride(h.frames) * ((h.flags & kZoneStereo) ? 2 : 1);
            packedAt += packedZoneBytes(h);
        }
        workers = decodeWorkers(jobs, samplesTotal);
        if (workers > 0) {
            try {
                packed.resize(static_cast<size_t>(packedTotal));
            } catch (const std::bad_alloc&) {
                workers = 0;
            }
        }
        if (workers == 0)
            packed.resize(static_cast<size_t>(largestZonePacked));
    } catch (const std::bad_alloc&) {
        // An empty packed buffer stands for the failed allocation, so one cleanup below serves all
        // the failures.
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

    // A short read leaves the zones from there on empty (the checks above make it a read error).
    file.seek(static_cast<int32_t>(dataStart), File::fromBegin);
    ZoneFiller filler{set, samplesTotal, progress, context};
    if (workers > 0) {
        decodeZonesInParallel(file, jobs, packed.data(), workers, &ZoneFiller::call, &filler);
        return SampleLoadResult::Loaded;
    }
    for (const ZoneJob& job : jobs) {
        // Each read continues where the last one stopped, so jobs must stay in file order, and
        // nothing after a failed read can be located.
        if (!readPackedZone(file, job.header, packed.data()))
            break;
        decodeZone(job, packed.data());
        filler.fill(job);
    }
    return SampleLoadResult::Loaded;
}

// to must be a different set that holds no block, since it is zeroed first. The key map is
// rebuilt, not copied, because its pointers have to lead into the zone table of to. blockBytes
// stays 0, as nothing is allocated.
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

// Zeroing the set makes a second unload do nothing. Voices keep pointers into the zone table, so
// those playing from this set must be stopped beforehand, even when other users keep the block
// alive.
void unloadSampleSet(SampleSet& set)
{
    if (set.block && --set.block->users <= 0) {
        std::free(set.block->samples);
        delete set.block;
    }
    std::memset(&set, 0, sizeof set);
}

} // namespace orvan
