#pragma once

#include <string>
#include <vector>

namespace orvan::testhost {

enum class WavFormat { Pcm16, Float32 };

// Writes channels[channel][frame] as an interleaved RIFF WAVE file, through a temporary
// name renamed into place. 16-bit samples are clipped to full scale and rounded. Throws
// std::runtime_error when the file cannot be written.
void writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate,
              WavFormat format);

} // namespace orvan::testhost
