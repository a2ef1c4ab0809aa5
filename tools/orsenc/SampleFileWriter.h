#pragma once

#include "engine/samples/SampleFileFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::orsenc {

// One zone to be written: its samples per channel (values in the 16-bit or 24-bit range).
struct ZoneSource {
    int32_t sampleRate = 44100;
    int rootKey = 60;
    int lowKey = 0;
    int highKey = 127;
    int32_t loopStart = -1; // -1: no loop; else the zone loops from here to its end
    bool wide = false;      // 24-bit form
    std::vector<std::vector<int32_t>> channels; // one or two channels of equal length
};

// Builds the bytes of a ".ors" file.
std::vector<uint8_t> buildSampleFile(const std::vector<ZoneSource>& zones);
// Writes them to path through a temporary file and a rename; false with errno set on failure.
bool writeSampleFile(const std::string& path, const std::vector<ZoneSource>& zones);

} // namespace orvan::orsenc
