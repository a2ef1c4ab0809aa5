/*
 * Builds a complete WAV file in memory, header first and interleaved samples after it, and then
 * writes it in one call. Numbers go through put, which emits the low byte first whatever the
 * machine's byte order. The first channel sets the frame count, so the others must be at least as
 * long.
 */
#include "tools/factory-content/WavWriter.h"

#include <algorithm>
#include <cstdio>

namespace orvan::factory {

namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

bool writeWav16(const std::string& path, int32_t sampleRate, const std::vector<std::vector<int32_t>>& channels)
{
    if (channels.empty())
        return false;
    const auto count = static_cast<uint32_t>(channels.size());
    const auto frames = static_cast<uint32_t>(channels[0].size());
    const uint32_t dataBytes = frames * count * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // This size leaves out the first 8 of the 44 header bytes: 100 stereo frames give 400 data
    // bytes and 436 here.
    put(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(out, 16, 4);
    put(out, 1, 2); // PCM
    put(out, count, 2);
    put(out, static_cast<uint32_t>(sampleRate), 4);
    put(out, static_cast<uint32_t>(sampleRate) * count * 2, 4);
    put(out, count * 2, 2);
    put(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(out, dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            put(out, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(channel[i], -32768, 32767))), 2);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose runs even after a short write, and its result counts because buffered data may only
    // reach the disk then.
    return std::fclose(f) == 0 && ok;
}

} // namespace orvan::factory
