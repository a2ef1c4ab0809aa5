/*
 * Tests the sample decoder against blocks worked out by hand, blocks made by the encoder and the
 * plain reference decoder. The first tests encode samples, decode them through decode16 or
 * decode24 and expect the same values back; others feed cut or impossible blocks and expect zeros
 * after the last decoded sample. The later tests go through expectSameAsReference, which runs one
 * block through both decoders, so damaged input with no known right answer can be checked too.
 * Output buffers start with a non-zero pattern, so a sample left unwritten shows up instead of
 * passing as silence.
 */
#include "engine/samples/SampleDecoder.h"
#include "tests/samples/ReferenceSampleDecoder.h"
#include "tools/orsenc/SampleEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

using namespace orvan;
using orsenc::encodeSamples16;
using orsenc::encodeSamples24;

namespace {

// Returns count samples whatever the block holds; decoded, if given, receives how many of them
// came from the stream before it ended or broke off.
std::vector<int16_t> decode16(const std::vector<uint8_t>& block, size_t count, size_t* decoded = nullptr)
{
    std::vector<int16_t> out(count, 0x5555);
    const size_t n = decodeSamples(out.data(), count, block.data(), block.size());
    if (decoded)
        *decoded = n;
    return out;
}

std::vector<int32_t> decode24(const std::vector<uint8_t>& block, size_t count)
{
    std::vector<uint8_t> bytes(3 * count, 0x55);
    decodeSamples(bytes.data(), count, block.data(), block.size());
    std::vector<int32_t> out(count);
    // The three bytes go into the top of a 32-bit word and the signed shift by 8 brings the sign
    // down: FB FF FF becomes 0xFFFFFB00 and then -5. The top byte is widened to unsigned first,
    // since shifting it by 24 as an int could overflow.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int32_t>((bytes[3 * i] << 8) | (bytes[3 * i + 1] << 16) | (uint32_t(bytes[3 * i + 2]) << 24)) >> 8;
    return out;
}

} // namespace

// Vectors worked by hand from the stream rules: flags byte, then the coded samples.
TEST(SampleCodec, KnownVectors)
{
    // Bits are taken from the low end of each byte. For {1, 2, 3, 4} the first sample is code 00
    // (width 0 + 0 + 1 = 1) and value bit 0, which makes the slope 1. The other three are code 01
    // (width 0, slope unchanged), so 3 + 2 + 2 + 2 = 9 bits spill into a second byte, 0x01.
    struct Case {
        std::vector<int16_t> samples;
        std::vector<uint8_t> block;
    } cases[] = {
        {{1}, {0x00, 0x00}},
        {{-1}, {0x00, 0x04}},
        {{0}, {0x00, 0x02}},
        {{0, 0, 0, 0}, {0x00, 0xAA}},
        {{1, 2, 3, 4}, {0x00, 0x50, 0x01}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeSamples16(c.samples.data(), c.samples.size()), c.block);
        EXPECT_EQ(decode16(c.block, c.samples.size()), c.samples);
    }
}

TEST(SampleCodec, RoundTripsBitForBit)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any16(-32768, 32767);
    std::uniform_int_distribution<int> any24(-8388608, 8388607);
    std::vector<int16_t> random(5000), silent(3000, 0), full(4000), sine(44100);
    for (auto& x : random) x = static_cast<int16_t>(any16(rng));
    // Three samples at one end of the range, then three at the other: the difference of 65535
    // between neighbours does not fit in 16 bits, so the sums must wrap correctly.
    for (size_t i = 0; i < full.size(); ++i) full[i] = (i / 3) % 2 ? 32767 : -32768;
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<int16_t>(std::lrint(32000 * std::sin(i * 0.0627)));

    for (const auto* input : {&random, &silent, &full, &sine}) {
        const auto block = encodeSamples16(input->data(), input->size());
        EXPECT_EQ(decode16(block, input->size()), *input);

        std::vector<int32_t> wide(input->size());
        // The low byte counts through 0 to 255, so the four bits stored uncoded in the wide form
        // take every value. The extremes still fit 24 bits: 32767 * 256 + 255 = 8388607.
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = (*input)[i] * 256 + static_cast<int32_t>(i % 256);
        EXPECT_EQ(decode24(encodeSamples24(wide.data(), wide.size()), wide.size()), wide);
    }
    std::vector<int32_t> random24(5000);
    for (auto& x : random24) x = any24(rng);
    EXPECT_EQ(decode24(encodeSamples24(random24.data(), random24.size()), random24.size()), random24);
}

// The running width c starts at 0, so code 01 (-1) gives width 0 + 1 - 1 = 0 at the very first
// sample, and c stays at 0 because (0 + 16) >> 5 is 0.
TEST(SampleCodec, SilenceSettlesToWidthZero)
{
    const std::vector<int16_t> silent(800, 0);
    // Two bits a sample: 800 samples fit in 200 bytes.
    EXPECT_EQ(encodeSamples16(silent.data(), silent.size()).size(), 1u + 200u);
}

TEST(SampleCodec, CountZeroWritesNothing)
{
    // The block is not empty, so the zero returned must come from the count.
    const std::vector<uint8_t> block{0x00, 0xFF, 0xFF};
    int16_t guard = 0x1234;
    EXPECT_EQ(decodeSamples(&guard, 0, block.data(), block.size()), 0u);
    EXPECT_EQ(guard, 0x1234);
}

TEST(SampleCodec, WideFlagGivesThreeBytesASample)
{
    const std::vector<int32_t> values{0x123456, -5, 15};
    const auto block = encodeSamples24(values.data(), values.size());
    ASSERT_EQ(block[0] & 1, 1);
    // Three bytes beyond the nine expected ones; writing four bytes a sample would reach bytes[9].
    std::vector<uint8_t> bytes(9 + 3, 0xEE);
    decodeSamples(bytes.data(), 3, block.data(), block.size());
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[9], 0xEE) << "wrote past three samples";
}

TEST(SampleCodec, WidthJumpsOfEveryLengthDecode)
{
    // Alternating silence and full-scale steps force long width-change codes both ways.
    std::vector<int16_t> samples;
    // Forty zeros bring the running width down to 0. A step of 30000 then needs width 15, which
    // holds sizes 16384 to 32767, so the change is +14 and its code is 2 + 3 * 12 + 2 = 40 ones
    // and a zero, longer than one 32-bit look at the stream.
    for (int run = 0; run < 40; ++run) {
        samples.insert(samples.end(), 40, 0);
        samples.push_back(static_cast<int16_t>(run % 2 ? 30000 : -30000));
        samples.push_back(0);
    }
    EXPECT_EQ(decode16(encodeSamples16(samples.data(), samples.size()), samples.size()), samples);
}

TEST(SampleCodec, TruncatedBlockDecodesPrefixThenSilence)
{
    std::vector<int16_t> samples(1000);
    // The ramp runs from 1000 to 7993 and never touches 0, so a decoded sample cannot be mistaken
    // for the silence after the cut.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(1000 + 7 * i);
    auto block = encodeSamples16(samples.data(), samples.size());
    block.resize(block.size() / 2);
    size_t decoded = 0;
    const auto out = decode16(block, samples.size(), &decoded);
    ASSERT_GT(decoded, 0u);
    ASSERT_LT(decoded, samples.size());
    for (size_t i = 0; i < decoded; ++i)
        ASSERT_EQ(out[i], samples[i]);
    for (size_t i = decoded; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0);
}

TEST(SampleCodec, ImpossibleWidthStopsWithSilence)
{
    // A run of ones raises the width far past anything a valid block can carry.
    const std::vector<uint8_t> block{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The 64 ones code a change of +22, as (64 - 2) / 3 is 20 with remainder 2, which makes the
    // first width 0 + 22 + 1 = 23. Decoding stops before anything is stored, and the 99 must be
    // replaced by 0.
    size_t decoded = 99;
    const auto out = decode16(block, 10, &decoded);
    EXPECT_EQ(decoded, 0u);
    EXPECT_EQ(out, std::vector<int16_t>(10, 0));
}

namespace {

// Decodes block with both decoders into outputs pre-filled alike and compares every byte and
// the decoded count; count is generous, so damaged and truncated blocks stop early.
void expectSameAsReference(const std::vector<uint8_t>& block, size_t count, const char* what)
{
    const size_t sampleBytes = isWideSampleBlock(block.data(), block.size()) ? 3 : 2;
    // The four extra bytes keep their 0xA5 unless a decoder writes past count samples.
    std::vector<uint8_t> mine(count * sampleBytes + 4, 0xA5), theirs(mine);
    const size_t n = decodeSamples(mine.data(), count, block.data(), block.size());
    const size_t m = reference::decodeSamples(theirs.data(), count, block.data(), block.size());
    // A failed ASSERT leaves only this helper; the calling test carries on with its next block.
    ASSERT_EQ(n, m) << what << ", block of " << block.size() << " bytes";
    ASSERT_EQ(mine, theirs) << what << ", block of " << block.size() << " bytes";

    // The loader's int16 form: the 24-bit form keeps its top two bytes.
    std::vector<int16_t> top(count, 0x5A5A), expected(count);
    EXPECT_EQ(decodeSamples16(top.data(), count, block.data(), block.size()), m) << what;
    // The expected values come from the reference bytes: 0x123456 is stored as 56 34 12 and gives
    // 0x1234.
    for (size_t i = 0; i < count; ++i)
        expected[i] = static_cast<int16_t>(sampleBytes == 2 ? theirs[2 * i] | theirs[2 * i + 1] << 8
                                                            : theirs[3 * i + 1] | theirs[3 * i + 2] << 8);
    ASSERT_EQ(top, expected) << what;
}

} // namespace

TEST(SampleCodec, MatchesReferenceDecoderOnValidAndDamagedBlocks)
{
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> any16(-32768, 32767), any24(-8388608, 8388607), anyByte(0, 255);
    std::vector<int16_t> random(6000), silent(4000, 0), full(4000), sine(20000), jumps;
    for (auto& x : random) x = static_cast<int16_t>(any16(rng));
    for (size_t i = 0; i < full.size(); ++i) full[i] = (i / 3) % 2 ? 32767 : -32768;
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<int16_t>(std::lrint(32000 * std::sin(i * 0.0627)));
    for (int run = 0; run < 30; ++run) {
        jumps.insert(jumps.end(), 40, 0);
        jumps.push_back(static_cast<int16_t>(run % 2 ? 30000 : -30000));
    }
    std::vector<int32_t> random24(6000);
    for (auto& x : random24) x = any24(rng);

    std::vector<std::vector<uint8_t>> valid;
    for (const auto* input : {&random, &silent, &full, &sine, &jumps}) {
        valid.push_back(encodeSamples16(input->data(), input->size()));
        std::vector<int32_t> wide(input->size());
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = (*input)[i] * 256 + static_cast<int32_t>(i % 256);
        valid.push_back(encodeSamples24(wide.data(), wide.size()));
    }
    valid.push_back(encodeSamples24(random24.data(), random24.size()));

    for (const auto& block : valid) {
        // A sample takes at least two bits, so a block cannot hold more than four samples a byte.
        // With this count the decoders always run out of data and have to fill a silent tail.
        const size_t count = 4 * block.size() + 16;
        expectSameAsReference(block, count, "valid");
        // Cut at every length near the start and the end, and at a spread of lengths between.
        for (size_t cut = 0; cut <= block.size(); cut += cut < 40 || cut + 40 > block.size() ? 1 : 97)
            expectSameAsReference({block.begin(), block.begin() + static_cast<ptrdiff_t>(cut)}, count, "truncated");
        for (int flip = 0; flip < 40; ++flip) {
            auto damaged = block;
            // Index 0 is left alone, so the damage never switches between the 16-bit and 24-bit
            // forms.
            const size_t at = 1 + rng() % (damaged.size() - 1);
            // One flip in four plants eight ones, which stretches a width code; the others change
            // a single bit.
            damaged[at] = flip % 4 ? static_cast<uint8_t>(damaged[at] ^ (1u << (rng() % 8))) : 0xFF;
            expectSameAsReference(damaged, count, "damaged");
        }
    }

    // Noise and runs of ones of every length up to several buffers, in both forms.
    for (int trial = 0; trial < 200; ++trial) {
        // 1200 samples are more than the longest noise block, 300 bytes with its flags, can hold.
        std::vector<uint8_t> noise(1 + rng() % 300);
        for (auto& b : noise) b = static_cast<uint8_t>(anyByte(rng));
        expectSameAsReference(noise, 1200, "noise");
    }
    for (uint8_t flags : {0x00, 0x01})
        for (size_t ones = 0; ones < 200; ++ones) {
            // The four zero bytes at the end close the run and leave bits to decode after it.
            std::vector<uint8_t> block(1 + (ones + 7) / 8 + 4, 0);
            block[0] = flags;
            for (size_t bit = 0; bit < ones; ++bit)
                block[1 + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
            expectSameAsReference(block, 64, "run of ones");
            // Without them a run of a multiple of eight ones has its terminating zero past the end
            // of the block.
            block.resize(1 + (ones + 7) / 8);
            expectSameAsReference(block, 64, "run of ones to the end");
        }
}

// Every packed block that can be cut out of the fuzz corpus of sample files, read as a block
// at a spread of offsets.
TEST(SampleCodec, MatchesReferenceDecoderOnFuzzCorpus)
{
    const std::filesystem::path corpus = std::filesystem::path(ORVAN_SOURCE_DIR) / "fuzz/samplefile/corpus";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        // The step gives at most 64 offsets a file: 6400 bytes are read from every 101st byte, and
        // files under 64 bytes from every byte.
        for (size_t at = 0; at < bytes.size(); at += 1 + bytes.size() / 64)
            expectSameAsReference({bytes.begin() + static_cast<ptrdiff_t>(at), bytes.end()}, 4 * (bytes.size() - at) + 16,
                                  entry.path().filename().c_str());
    }
    // An empty corpus directory would otherwise pass without comparing anything.
    EXPECT_GT(files, 0);
}
