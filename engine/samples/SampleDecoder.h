#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan {

// Packed sample blocks: a flags byte (bit 0: 24-bit form) and a least-significant-bit-first
// stream of second differences, each sent with an adaptively chosen width.

constexpr uint8_t kSampleBlockWide = 0x01;
// Widest residual a valid block can carry.
constexpr int kSampleBlockMaxWidth = 24;

inline bool isWideSampleBlock(const uint8_t* block, size_t size) { return size > 0 && (block[0] & kSampleBlockWide); }

// Decodes count samples of a block of blockSize bytes into out: int16 samples for the 16-bit
// form, three little-endian bytes a sample for the 24-bit form. Decoding stops where the
// block ends early or proves damaged (an impossible width); the samples from there on are
// written as silence. Returns the number of samples decoded from the stream.
size_t decodeSamples(void* out, size_t count, const uint8_t* block, size_t blockSize);

// The same for int16 output whatever the form: a 24-bit block gives its top 16 bits.
size_t decodeSamples16(int16_t* out, size_t count, const uint8_t* block, size_t blockSize);

} // namespace orvan
