#pragma once

// The decoder as first written, a byte-at-a-time refill and a run-of-ones loop: the reference
// the optimised decoder must match sample for sample, damaged blocks included.

#include "engine/samples/SampleDecoder.h"

#include <bit>
#include <cstring>

namespace orvan::reference {
namespace {


// Bit reader over a bounded stream: bytes past the end read as zero, and overrun() tells
// whether any bit beyond the stream was consumed.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint32_t peek(int bits)
    {
        refill(bits);
        return static_cast<uint32_t>(buffer_ & ((uint64_t(1) << bits) - 1));
    }

    void skip(int bits)
    {
        buffer_ >>= bits;
        held_ -= bits;
        consumed_ += static_cast<uint64_t>(bits);
    }

    uint32_t read(int bits)
    {
        const uint32_t value = peek(bits);
        skip(bits);
        return value;
    }

    // Number of one bits before the next zero bit; the zero is not consumed.
    int countOnes()
    {
        int total = 0;
        for (;;) {
            refill(32);
            const int ones = std::countr_one(static_cast<uint32_t>(buffer_));
            if (ones < 32) {
                skip(ones);
                return total + ones;
            }
            skip(32);
            total += 32;
            if (overrun())
                return total;
        }
    }

    bool overrun() const { return consumed_ > static_cast<uint64_t>(size_) * 8; }

private:
    void refill(int bits)
    {
        while (held_ < bits) {
            const uint64_t byte = position_ < size_ ? data_[position_] : 0;
            ++position_;
            buffer_ |= byte << held_;
            held_ += 8;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    uint64_t buffer_ = 0;
    int held_ = 0;
    uint64_t consumed_ = 0;
};

// The width change: 00 -> 0, 01 -> -1, 10 -> +1, k ones then a zero for k >= 2 -> the
// sequence -2, -3, +2, -4, -5, +3, ...
int32_t readWidthChange(BitReader& bits)
{
    const int ones = bits.countOnes();
    bits.skip(1); // the terminating zero
    if (ones == 0)
        return bits.read(1) ? -1 : 0;
    if (ones == 1)
        return 1;
    const int g = (ones - 2) / 3;
    switch ((ones - 2) % 3) {
    case 0: return -(2 * g + 2);
    case 1: return -(2 * g + 3);
    default: return g + 2;
    }
}

} // namespace

inline size_t decodeSamples(void* out, size_t count, const uint8_t* block, size_t blockSize)
{
    const bool wide = isWideSampleBlock(block, blockSize);
    const size_t sampleBytes = wide ? 3 : 2;
    auto* bytes = static_cast<uint8_t*>(out);
    if (blockSize == 0) {
        std::memset(out, 0, count * sampleBytes);
        return 0;
    }

    BitReader bits(block + 1, blockSize - 1);
    int32_t c = 0;
    uint32_t s = 0;
    uint32_t v = 0;
    size_t i = 0;
    for (; i < count; ++i) {
        const int32_t w = (c >> 8) + readWidthChange(bits) + 1;
        if (w < 0 || w > kSampleBlockMaxWidth)
            break;
        c = c + 8 * w - ((c + 16) >> 5);
        uint32_t h = 0;
        if (w > 0) {
            const uint32_t x = bits.read(w);
            h = (x >> (w - 1)) & 1 ? 0u - x : x + (uint32_t(1) << (w - 1));
        }
        s += h;
        v += s;
        if (wide) {
            const uint32_t r = bits.read(4);
            const uint32_t sample = (v << 4) + r;
            if (bits.overrun())
                break;
            bytes[3 * i] = static_cast<uint8_t>(sample);
            bytes[3 * i + 1] = static_cast<uint8_t>(sample >> 8);
            bytes[3 * i + 2] = static_cast<uint8_t>(sample >> 16);
        } else {
            if (bits.overrun())
                break;
            const auto sample = static_cast<int16_t>(static_cast<uint16_t>(v));
            std::memcpy(bytes + 2 * i, &sample, 2);
        }
    }
    std::memset(bytes + i * sampleBytes, 0, (count - i) * sampleBytes);
    return i;
}

} // namespace orvan::reference
