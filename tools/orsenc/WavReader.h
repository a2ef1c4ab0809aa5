#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::orsenc {

// A PCM WAV file read into integer channels (16-bit files keep their values; 24- and 32-bit
// integer and 32-bit float files are scaled to the 24-bit range).
struct WavData {
    int32_t sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<std::vector<int32_t>> channels;
};

// Returns false with a message in error for files it cannot read.
bool readWav(const std::string& path, WavData& out, std::string& error);

} // namespace orvan::orsenc
