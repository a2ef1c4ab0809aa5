/*
 * Checks the converter with signals whose resampled values can be worked out beforehand: a
 * quadratic for accuracy, a constant for output counts, a ramp for plain copying and a high tone
 * for filtering. Each test sets both rates, allocates for its largest blocks and enables before
 * converting. convert() takes a fixed number of source samples and returns how many outputs they
 * gave, while convertAdd() fills a fixed number of outputs by adding and has a latency. Both carry
 * their position from block to block, so the tests track running totals across calls.
 */
#include "engine/reverb/SampleRateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvan {
namespace {

// A quadratic in source-sample time, kept small so single precision resolves it.
double quadratic(double j) { return 0.3 + 0.002 * j - 1.5e-6 * j * j; }

struct Rates {
    float source, target;
};

// Only upward pairs: the low-pass used going down would alter the quadratic.
const Rates kUpward[] = {{22050.0f, 44100.0f}, {32000.0f, 44100.0f}, {44100.0f, 48000.0f}, {22050.0f, 96000.0f}};

TEST(SampleRateConverter, ReproducesQuadraticsGoingUp)
{
    constexpr int32_t kBlock = 128;
    for (const Rates& r : kUpward) {
        SampleRateConverter c;
        c.setSourceRate(r.source);
        c.setTargetRate(r.target);
        // The number of outputs varies as the fraction carries over, so the truncated ratio gets
        // two spare places: 128 samples from 44100 to 48000 Hz give 139.3, hence 141.
        const int32_t largest = static_cast<int32_t>(kBlock * r.target / r.source) + 2;
        ASSERT_TRUE(c.allocate(kBlock, largest));
        c.enable();
        std::vector<float> in(kBlock), out(static_cast<size_t>(largest));
        // Counts over all blocks, so a slip at a block boundary would shift every later output
        // against the quadratic.
        int64_t produced = 0;
        double worst = 0.0;
        for (int32_t block = 0; block < 12; ++block) {
            for (int32_t i = 0; i < kBlock; ++i)
                in[static_cast<size_t>(i)] = static_cast<float>(quadratic(block * kBlock + i));
            const int32_t n = c.convert(in.data(), out.data(), kBlock);
            for (int32_t k = 0; k < n; ++k, ++produced) {
                // Output m lies at source time m x step - 2 (the start position, 2.0, is two
                // samples behind the block's first sample).
                const double t = static_cast<double>(produced) * c.step() - 2.0;
                // Interpolation also reads the sample before the position, so below time 1 it
                // would reach the zeros that precede the signal. At step 0.5 the first output
                // checked is number 6.
                if (t >= 1.0)
                    worst = std::max(worst, std::fabs(out[static_cast<size_t>(k)] - quadratic(t)));
            }
        }
        EXPECT_LT(worst, 2e-6) << r.source << " -> " << r.target;
    }
}

TEST(SampleRateConverter, OutputSideAddsAfterItsLatency)
{
    constexpr int32_t kBlock = 100;
    for (const Rates& r : kUpward) {
        SampleRateConverter c;
        c.setSourceRate(r.source);
        c.setTargetRate(r.target);
        const int32_t frames = static_cast<int32_t>(kBlock * r.target / r.source);
        ASSERT_TRUE(c.allocate(kBlock + 2, frames));
        c.enable();
        // For 44100 Hz this is 4.175 cut to 4, plus 1, so 5 outputs; for 96000 Hz it is 8 plus 1,
        // so 9.
        const int32_t latency = static_cast<int32_t>(r.target / 12000.0f + 0.5f) + 1;
        EXPECT_EQ(c.latency(), latency);
        std::vector<float> in(kBlock), out(static_cast<size_t>(frames));
        std::vector<float> all;
        int64_t fed = 0;
        for (int32_t block = 0; block < 20; ++block) {
            // Feed as many source samples as the target block needs on average.
            const int32_t n = static_cast<int32_t>(std::llround((block + 1) * frames * c.step()) - fed);
            for (int32_t i = 0; i < n; ++i)
                in[static_cast<size_t>(i)] = static_cast<float>(quadratic(static_cast<double>(fed + i)));
            fed += n;
            // The 1.0 is taken off again below, so a converter that overwrote its output would be
            // off by a full 1.0.
            std::fill(out.begin(), out.end(), 1.0f);
            c.convertAdd(in.data(), n, out.data(), frames);
            for (float v : out)
                all.push_back(v - 1.0f);
        }
        for (int32_t m = 0; m < latency; ++m)
            EXPECT_FLOAT_EQ(all[static_cast<size_t>(m)], 0.0f);
        double worst = 0.0;
        for (size_t m = static_cast<size_t>(latency); m < all.size() - 8; ++m) {
            // The same time formula as for convert(), counted from the first output after the
            // latency.
            const double t = static_cast<double>(m - static_cast<size_t>(latency)) * c.step() - 2.0;
            if (t >= 1.0) // past the zero history of the start
                worst = std::max(worst, std::fabs(all[m] - quadratic(t)));
        }
        EXPECT_LT(worst, 5e-6) << r.source << " -> " << r.target;
    }
}

TEST(SampleRateConverter, BlockCountsCarryTheRemainder)
{
    SampleRateConverter c;
    c.setSourceRate(48000.0f);
    c.setTargetRate(44100.0f);
    ASSERT_TRUE(c.allocate(256, 236));
    c.enable();
    std::vector<float> in(256, 0.25f), out(236);
    int64_t total = 0;
    // 256 samples make 235.2 outputs, so most blocks give 235 and about one in five gives 236.
    // Losing the 0.2 each time would leave the total some 80 short after 400 blocks, far beyond
    // the tolerance of 1.
    for (int32_t block = 1; block <= 400; ++block) {
        const int32_t n = c.convert(in.data(), out.data(), 256);
        EXPECT_TRUE(n == 235 || n == 236) << n;
        total += n;
        // Every source sample but the two the interpolation holds back has been used.
        const double consumed = (block * 256.0 - 2.0 + 1.0) * 44100.0 / 48000.0;
        EXPECT_NEAR(static_cast<double>(total), consumed, 1.0);
    }
}

TEST(SampleRateConverter, EqualRatesCopyAndAddWithoutLatency)
{
    SampleRateConverter c;
    c.setSourceRate(44100.0f);
    c.setTargetRate(44100.0f);
    ASSERT_TRUE(c.allocate(64, 64));
    c.enable();
    std::vector<float> in(64), out(64, 0.0f), sum(64, 1.0f);
    for (int32_t i = 0; i < 64; ++i)
        in[static_cast<size_t>(i)] = static_cast<float>(i) * 0.01f;
    // Equal rates give as many outputs as inputs, bit for bit and starting at the first sample.
    EXPECT_EQ(c.convert(in.data(), out.data(), 64), 64);
    EXPECT_EQ(out, in);
    c.convertAdd(in.data(), 64, sum.data(), 64);
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ(sum[static_cast<size_t>(i)], 1.0f + in[static_cast<size_t>(i)]);
}

TEST(SampleRateConverter, GoingDownFiltersAboveTheNewNyquist)
{
    SampleRateConverter c;
    c.setSourceRate(44100.0f);
    c.setTargetRate(22050.0f);
    ASSERT_TRUE(c.allocate(256, 130));
    c.enable();
    std::vector<float> in(256), out(130);
    double energy = 0.0;
    int64_t t = 0;
    for (int32_t block = 0; block < 40; ++block) {
        // t runs on across blocks to keep the sine's phase continuous; a jump would spread energy
        // below the cutoff and spoil the measurement.
        for (int32_t i = 0; i < 256; ++i, ++t)
            in[static_cast<size_t>(i)] = std::sin(2.0 * M_PI * 18000.0 / 44100.0 * static_cast<double>(t));
        const int32_t n = c.convert(in.data(), out.data(), 256);
        // The step is exactly 2, so no remainder builds up and each block gives 128.
        EXPECT_EQ(n, 128);
        // The first ten blocks let the filter settle, and the other 30 make up the divisor below.
        // Unfiltered, 18000 Hz would fold down to 22050 - 18000 = 4050 Hz at nearly full energy.
        if (block >= 10)
            for (int32_t k = 0; k < n; ++k)
                energy += out[static_cast<size_t>(k)] * out[static_cast<size_t>(k)];
    }
    // A unit sine carries 0.5 per sample; the 18 kHz tone must be well attenuated.
    EXPECT_LT(energy / (30.0 * 128.0), 0.05);
}

} // namespace
} // namespace orvan
