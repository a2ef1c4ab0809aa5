#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvan {

// Limits for pictures from skins and downloaded packages: a side of at most 32768
// pixels and at most 256 MiB of decoded pixels.
inline constexpr uint32_t kPngMaxSide = 32768;
inline constexpr size_t kPngMaxPixelBytes = size_t(256) << 20;
inline constexpr size_t kPngMaxChunkBytes = size_t(8) << 20;

// A PNG decoded to 8-bit B, G, R, A with straight alpha, rows top-down, stride width x 4.
struct PngImage {
    int32_t width = 0;  // set once the header was read, even when decoding fails later
    int32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels; // null unless the whole image decoded
};

// Decodes a PNG file held in memory; false (and no pixels) for anything libpng refuses,
// for data that ends early and for pictures beyond the limits above.
bool readPng(const uint8_t* data, size_t size, PngImage& image);

} // namespace orvan
