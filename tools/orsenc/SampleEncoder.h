#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvan::orsenc {

// Encodes samples into a packed sample block (flags byte and bit stream) that
// decodeSamples turns back into the same samples, bit for bit.
std::vector<uint8_t> encodeSamples16(const int16_t* samples, size_t count);
// 24-bit form: each value's low 24 bits are coded; the decoder's output bytes equal them.
std::vector<uint8_t> encodeSamples24(const int32_t* samples, size_t count);

} // namespace orvan::orsenc
