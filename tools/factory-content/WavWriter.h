#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::factory {

// Writes 16-bit PCM channels of equal length as a WAV file; false when it cannot be written.
bool writeWav16(const std::string& path, int32_t sampleRate, const std::vector<std::vector<int32_t>>& channels);

} // namespace orvan::factory
