#include "engine/samples/SampleDecoder.h"

#include <bit>
#include <cstring>

namespace orvan {
namespace {

// Bits a refill leaves in the buffer at least: a short width code and a sample's other fields.
constexpr int kRefilledBits = 56;
constexpr int kWideRawBits = 4;

// Runs longer than this change the width beyond any valid one; they count as this long.
constexpr int64_t kLongestRunOnes = int64_t(1) << 20;

// Width change for k ones then a zero, k >= 1; k = 0 reads one more bit (see readWidthChange).
constexpr int32_t widthChangeForOnes(int64_t ones)
{
    ones = ones < kLongestRunOnes ? ones : kLongestRunOnes;
    if (ones == 1)
        return 1;
    const int64_t g = (ones - 2) / 3;
    switch ((ones - 2) % 3) {
    case 0: return static_cast<int32_t>(-(2 * g + 2));
    case 1: return static_cast<int32_t>(-(2 * g + 3));
    default: return static_cast<int32_t>(g + 2);
    }
}

struct WidthChangeTable {
    int8_t change[64];
    constexpr WidthChangeTable() : change{}
    {
        for (int ones = 1; ones < 64; ++ones)
            change[ones] = static_cast<int8_t>(widthChangeForOnes(ones));
    }
};
constexpr WidthChangeTable kWidthChanges;

// Least-significant-bit-first reader over a bounded stream with a 64-bit buffer: bytes past
// the end read as zero, and consumed() counts every bit taken, past the end too.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Tops the buffer up to at least kRefilledBits bits: eight bytes at once while they lie
    // within the stream, byte by byte (zeros past the end) near its end.
    [[gnu::always_inline]] void refill()
    {
        if (position_ + 8 <= size_) {
            uint64_t next;
            std::memcpy(&next, data_ + position_, 8);
            buffer_ |= next << held_;
            position_ += static_cast<size_t>((63 - held_) >> 3);
            held_ |= kRefilledBits;
            return;
        }
        while (held_ < kRefilledBits) {
            const uint64_t byte = position_ < size_ ? data_[position_] : 0;
            ++position_;
            buffer_ |= byte << held_;
            held_ += 8;
        }
    }

    uint64_t bits() const { return buffer_; }

    // Takes bits <= held() bits.
    void skip(int bits)
    {
        buffer_ >>= bits;
        held_ -= bits;
    }

    int held() const { return held_; }

    uint64_t consumed() const { return 8 * static_cast<uint64_t>(position_) - static_cast<uint64_t>(held_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    uint64_t buffer_ = 0; // bits above held_ are zero or the stream's own next bits
    int held_ = 0;
};

// Runs of ones up to this long leave room after the width code for a sample's other fields.
constexpr int kShortRunOnes = kRefilledBits - 2 - kSampleBlockMaxWidth - kWideRawBits;

// The width change is a prefix code: 00 -> 0, 01 -> -1, 10 -> +1, k ones then a zero for
// k >= 2 -> the sequence -2, -3, +2, -4, -5, +3, ... A short code is looked at in the buffer
// and left there (codeBits tells its length); a long run of ones is read up to its zero.
[[gnu::always_inline]] inline int32_t readWidthChange(BitReader& bits, int& codeBits)
{
    bits.refill();
    int ones = std::countr_one(bits.bits());
    if (ones <= kShortRunOnes) [[likely]] {
        // After 0 the next bit picks 0 or -1 (the table holds 0 for no ones); no branch on it.
        const int32_t pair = ones == 0;
        codeBits = ones + 1 + pair;
        return kWidthChanges.change[ones] - (pair & static_cast<int32_t>(bits.bits() >> 1));
    }
    int64_t run = 0;
    while (ones >= bits.held()) {
        run += bits.held();
        bits.skip(bits.held());
        bits.refill();
        ones = std::countr_one(bits.bits());
    }
    bits.skip(ones + 1);
    bits.refill();
    codeBits = 0;
    return widthChangeForOnes(run + ones);
}

enum class Output {
    Narrow,     // 16-bit block, int16 samples
    Wide,       // 24-bit block, three little-endian bytes a sample
    WideTop16,  // 24-bit block, its top 16 bits as int16 samples
};

template <Output form>
size_t decodeStream(uint8_t* out, size_t count, const uint8_t* stream, size_t streamSize)
{
    BitReader bits(stream, streamSize);
    const uint64_t streamBits = 8 * static_cast<uint64_t>(streamSize);
    int32_t c = 0;
    uint32_t s = 0;
    uint32_t v = 0;
    size_t i = 0;
    for (; i < count; ++i) {
        int codeBits;
        const int32_t w = (c >> 8) + readWidthChange(bits, codeBits) + 1;
        if (static_cast<uint32_t>(w) > static_cast<uint32_t>(kSampleBlockMaxWidth))
            break;
        c = c + 8 * w - ((c + 16) >> 5);
        // The residual, and the raw low bits of the 24-bit form, follow the width code.
        const uint64_t fields = bits.bits() >> codeBits;
        const auto x = static_cast<uint32_t>(fields & ((uint64_t(1) << w) - 1));
        const uint32_t half = (uint32_t(1) << w) >> 1;
        s += x & half ? 0u - x : x + half;
        v += s;
        if constexpr (form == Output::Narrow) {
            bits.skip(codeBits + w);
            if (bits.consumed() > streamBits)
                break;
            const auto sample = static_cast<int16_t>(static_cast<uint16_t>(v));
            std::memcpy(out + 2 * i, &sample, 2);
        } else {
            const auto raw = static_cast<uint32_t>(fields >> w) & ((uint32_t(1) << kWideRawBits) - 1);
            bits.skip(codeBits + w + kWideRawBits);
            if (bits.consumed() > streamBits)
                break;
            const uint32_t sample = (v << 4) + raw;
            if constexpr (form == Output::Wide) {
                out[3 * i] = static_cast<uint8_t>(sample);
                out[3 * i + 1] = static_cast<uint8_t>(sample >> 8);
                out[3 * i + 2] = static_cast<uint8_t>(sample >> 16);
            } else {
                const auto top = static_cast<int16_t>(static_cast<uint16_t>(sample >> 8));
                std::memcpy(out + 2 * i, &top, 2);
            }
        }
    }
    return i;
}

} // namespace

size_t decodeSamples(void* out, size_t count, const uint8_t* block, size_t blockSize)
{
    const bool wide = isWideSampleBlock(block, blockSize);
    const size_t sampleBytes = wide ? 3 : 2;
    auto* bytes = static_cast<uint8_t*>(out);
    size_t decoded = 0;
    if (blockSize > 0)
        decoded = wide ? decodeStream<Output::Wide>(bytes, count, block + 1, blockSize - 1)
                       : decodeStream<Output::Narrow>(bytes, count, block + 1, blockSize - 1);
    std::memset(bytes + decoded * sampleBytes, 0, (count - decoded) * sampleBytes);
    return decoded;
}

size_t decodeSamples16(int16_t* out, size_t count, const uint8_t* block, size_t blockSize)
{
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    size_t decoded = 0;
    if (blockSize > 0)
        decoded = isWideSampleBlock(block, blockSize) ? decodeStream<Output::WideTop16>(bytes, count, block + 1, blockSize - 1)
                                                      : decodeStream<Output::Narrow>(bytes, count, block + 1, blockSize - 1);
    std::memset(out + decoded, 0, (count - decoded) * sizeof(int16_t));
    return decoded;
}

} // namespace orvan
