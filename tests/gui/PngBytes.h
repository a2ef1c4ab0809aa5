#pragma once

// Builds PNG files byte by byte, for headers and chunks that no encoder would write.

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace orvan::test {

inline void putBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

inline void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    putBigEndian(out, uint32_t(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// A PNG with the given header and one IDAT holding the deflated bytes of raw.
inline std::vector<uint8_t> makePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
    const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.insert(header.end(), {depth, colorType, 0, 0, 0});
    putChunk(out, "IHDR", header);
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    packed.resize(packedSize);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

// Offset of the first chunk of the given type (its length field), or 0.
inline size_t findChunk(const std::vector<uint8_t>& png, const char* type)
{
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16
            | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) == type)
            return at;
        at += 12 + length;
    }
    return 0;
}

} // namespace orvan::test
