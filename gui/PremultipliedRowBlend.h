#pragma once

#include <cstdint>

namespace orvan {

// Blends len premultiplied B, G, R, A pixels of src over dst with a coverage, with the
// library's premultiplied source-over to the bit: a source of alpha 0 leaves the pixel,
// otherwise each channel becomes d + s x c - d x (sa x c), in its rounded byte products
// and truncated to a byte. Four pixels at a time where the processor allows.
void blendPremultipliedRow(uint8_t* dst, const uint8_t* src, unsigned len, unsigned cover);

} // namespace orvan
