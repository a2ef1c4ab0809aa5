/*
 * Builds the whole WAV file in memory, header first and samples after it, and only then touches
 * the disk. The put helpers append little-endian fields to one byte vector, so the order of the
 * calls in writeWav is the layout of the file. A failed write removes the temporary file and
 * throws, and the target name never holds half a file.
 */
#include "tools/testhost/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace orvan::testhost {
namespace {

// Low byte first, as RIFF wants it. Bits above the sixteenth are dropped: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

} // namespace

void writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate,
              WavFormat format)
{
    const auto numChannels = static_cast<uint32_t>(channels.size());
    if (numChannels == 0)
        throw std::runtime_error("WAV: no channels to write");
    // The shortest channel sets the length, which keeps c[i] in range below when channels differ.
    size_t frames = channels[0].size();
    for (const auto& c : channels)
        frames = std::min(frames, c.size());
    const bool isFloat = format == WavFormat::Float32;
    const uint32_t bytesPerSample = isFloat ? 4 : 2;
    // Computed in 64 bits, so the limit is tested before the size is narrowed to 32-bit header
    // fields. The limit leaves room for the headers.
    const uint64_t dataBytes = uint64_t(frames) * numChannels * bytesPerSample;
    if (dataBytes > 0xFFFFFF00u)
        throw std::runtime_error("WAV: too long for a RIFF file");

    std::vector<uint8_t> out;
    out.reserve(64 + dataBytes);
    const uint32_t fmtBytes = isFloat ? 18 : 16;
    const uint32_t factBytes = isFloat ? 12 : 0;
    putTag(out, "RIFF");
    // The RIFF size counts what follows its own field: 36 bytes plus data for PCM, 50 plus data
    // for float.
    put32(out, static_cast<uint32_t>(4 + 8 + fmtBytes + factBytes + 8 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, fmtBytes);
    put16(out, isFloat ? 3 : 1); // IEEE float or PCM
    put16(out, numChannels);
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate) * numChannels * bytesPerSample);
    put16(out, numChannels * bytesPerSample);
    put16(out, bytesPerSample * 8);
    if (isFloat) {
        put16(out, 0);
        putTag(out, "fact");
        put32(out, 4);
        put32(out, static_cast<uint32_t>(frames));
    }
    putTag(out, "data");
    put32(out, static_cast<uint32_t>(dataBytes));
    for (size_t i = 0; i < frames; ++i)
        for (const auto& c : channels) {
            const float s = c[i];
            if (isFloat) {
                uint32_t bits;
                std::memcpy(&bits, &s, 4);
                put32(out, bits);
            } else {
                // NaN passes through clamp and has no integer value, so it becomes silence. Full
                // scale maps to 32767 and -32767.
                const float clipped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
                put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(clipped * 32767.0f))));
            }
        }

    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        throw std::runtime_error("WAV: cannot create " + temporary);
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Buffered bytes may fail only at fclose, so its result counts too. It runs even after a short
    // fwrite.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("WAV: cannot write " + path);
    }
}

} // namespace orvan::testhost
