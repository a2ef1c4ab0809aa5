#pragma once

#include "engine/samples/SampleFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvan {

class File;

// One zone that carries data, in file order: its header, its index in the zone table, where
// its channels go in the sample block and where its packed blocks start in the file's data.
struct ZoneJob {
    SampleZoneHeader header;
    size_t zone;
    int16_t* first;       // channel 1's first sample
    int64_t packedOffset; // from the first packed block
};

// Bytes of a zone's packed blocks: channel 1, then channel 2 when it has one.
int64_t packedZoneBytes(const SampleZoneHeader& h);

// Reads a zone's packed blocks from the file's position; false on a short read.
bool readPackedZone(File& file, const SampleZoneHeader& h, uint8_t* into);

// Decodes a zone's channels from its packed blocks into the sample block and writes their
// guards; a stereo zone without a second block repeats channel 1.
void decodeZone(const ZoneJob& job, const uint8_t* packed);

// Called on the loading thread for each zone once it and every zone before it are decoded.
using ZoneDone = void (*)(void* context, const ZoneJob& job);

// Reads the zones' packed blocks in order into packed (indexed by packedOffset) and decodes
// them on up to workers threads besides the loading one, which does all the reading and
// every call of done. A short read ends the load there: the zones before it are decoded and
// reported, the rest are not. Returns the number of zones reported.
// Worker threads started by decodeZonesInParallel since the library was loaded (for tests).
uint64_t zoneDecodeWorkersStarted();

size_t decodeZonesInParallel(File& file, const std::vector<ZoneJob>& jobs, uint8_t* packed, unsigned workers,
                             ZoneDone done, void* context);

} // namespace orvan
