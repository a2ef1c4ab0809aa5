/*
 * Loads a whole WAV file into memory, walks its chunks and turns the sample data into signed
 * integers per channel. The walk just records the format fields and where the data lies; checking
 * and decoding wait until it ends, so the order of the two chunks does not matter. A missing
 * format chunk leaves the channel count at 0 and is refused by the same test as an unsupported
 * format.
 */
#include "tools/orsenc/WavReader.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvan::orsenc {
namespace {

// The top byte is made unsigned first, since shifting 128 or more up by 24 would not fit an int.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

bool readWav(const std::string& path, WavData& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4)) {
        error = path + ": not a RIFF WAVE file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32(&bytes[at + 4]);
        const uint8_t* body = &bytes[at + 8];
        const size_t available = bytes.size() - at - 8;
        if (!std::memcmp(&bytes[at], "fmt ", 4) && size >= 16 && available >= 16) {
            format = le16(body);
            channels = le16(body + 2);
            out.sampleRate = static_cast<int32_t>(le32(body + 4));
            bits = le16(body + 14);
            if (format == 0xFFFE && size >= 26 && available >= 26)
                format = le16(body + 24); // extensible: the sub-format's first two bytes
        } else if (!std::memcmp(&bytes[at], "data", 4)) {
            data = body;
            // The declared size is cut to the bytes really present, so a truncated file yields the
            // frames it has.
            dataSize = size < available ? size : available;
        }
        at += 8 + size + (size & 1);
    }
    const bool integer = format == 1 && (bits == 16 || bits == 24 || bits == 32);
    const bool floating = format == 3 && bits == 32;
    if (!data || channels < 1 || channels > 2 || !(integer || floating)) {
        error = path + ": only 16/24/32-bit PCM or 32-bit float, mono or stereo";
        return false;
    }
    out.bitsPerSample = bits;
    const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    const size_t frames = dataSize / frameBytes;
    out.channels.assign(channels, std::vector<int32_t>(frames));
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const uint8_t* p = data + f * frameBytes + c * (bits / 8);
            int32_t value;
            if (floating) {
                float x;
                std::memcpy(&x, p, 4);
                // fmin turns a NaN into 1, so it becomes full scale and does not reach lrint.
                x = std::fmax(-1.0f, std::fmin(x, 1.0f));
                value = static_cast<int32_t>(std::lrint(x * 8388607.0f));
            } else if (bits == 16) {
                value = static_cast<int16_t>(le16(p));
            } else if (bits == 24) {
                // The bytes fill the top of the word so that the shift back down copies the sign:
                // FF FF FF becomes FFFFFF00, then -1.
                value = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (uint32_t(p[2]) << 24)) >> 8;
            } else {
                value = static_cast<int32_t>(le32(p)) >> 8;
            }
            out.channels[c][f] = value;
        }
    }
    return true;
}

} // namespace orvan::orsenc
