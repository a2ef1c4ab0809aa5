/*
 * Packs 16-bit or 24-bit samples into a bit stream behind a first byte of 0x00 or 0x01. A sample
 * is coded as the change in slope from those before it, in a bit width that adapts to recent
 * values. The state starts at zero in both functions, so a stream has to be read in order from its
 * start.
 */
#include "tools/orsenc/SampleEncoder.h"

#include <bit>

namespace orvan::orsenc {
namespace {

// Fills bytes from the lowest bit up; held_ counts the bits used in the last byte, and 0 means the
// next bit opens a new one.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    ~BitWriter() { flush(); }

    void write(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            if (held_ == 0)
                out_.push_back(0);
            out_.back() |= static_cast<uint8_t>(((value >> i) & 1) << held_);
            held_ = (held_ + 1) & 7;
        }
    }
    void ones(int count)
    {
        for (int i = 0; i < count; ++i)
            write(1, 1);
    }
    void flush() { held_ = 0; }

private:
    std::vector<uint8_t>& out_;
    int held_ = 0;
};

// Larger changes are k ones and a zero: d of -2 gives k 2, -3 gives 3, 2 gives 4 and -4 gives 5,
// so no two share a code.
void writeWidthChange(BitWriter& bits, int32_t d)
{
    if (d == 0)
        return bits.write(0b00, 2);
    if (d == -1)
        return bits.write(0b10, 2); // reading order 0, 1
    if (d == 1)
        return bits.write(0b01, 2); // reading order 1, 0
    int k;
    if (d >= 2)
        k = 3 * (d - 2) + 4;
    else if ((-d) % 2 == 0)
        k = 3 * ((-d - 2) / 2) + 2;
    else
        k = 3 * ((-d - 3) / 2) + 3;
    bits.ones(k);
    bits.write(0, 1);
}

// Codes one value of the integrated stream; returns nothing, updates the state.
struct StreamState {
    int32_t c = 0;
    uint32_t s = 0;
    uint32_t v = 0;
};

void encodeValue(BitWriter& bits, StreamState& st, uint32_t value)
{
    const uint32_t slope = value - st.v;
    const auto h = static_cast<int32_t>(slope - st.s);
    const uint32_t magnitude = h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
    const int w = magnitude == 0 ? 0 : 32 - std::countl_zero(magnitude);
    writeWidthChange(bits, w - (st.c >> 8) - 1);
    // c is a running mean of w scaled by 256, so c >> 8 follows recent widths.
    st.c = st.c + 8 * w - ((st.c + 16) >> 5);
    if (w > 0)
        bits.write(h < 0 ? magnitude : magnitude - (uint32_t(1) << (w - 1)), w);
    st.s = slope;
    st.v = value;
}

} // namespace

std::vector<uint8_t> encodeSamples16(const int16_t* samples, size_t count)
{
    std::vector<uint8_t> out{0x00};
    BitWriter bits(out);
    StreamState st;
    for (size_t i = 0; i < count; ++i)
        encodeValue(bits, st, static_cast<uint32_t>(static_cast<int32_t>(samples[i])));
    bits.flush();
    return out;
}

std::vector<uint8_t> encodeSamples24(const int32_t* samples, size_t count)
{
    std::vector<uint8_t> out{0x01};
    BitWriter bits(out);
    StreamState st;
    for (size_t i = 0; i < count; ++i) {
        // Sign-extend the low 24 bits; the stream carries the upper 20, then 4 raw bits.
        const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(samples[i]) << 8) >> 8;
        encodeValue(bits, st, static_cast<uint32_t>(y >> 4));
        bits.write(static_cast<uint32_t>(y) & 15, 4);
    }
    bits.flush();
    return out;
}

} // namespace orvan::orsenc
