#include "InsertTestSignals.h"
#include "engine/effects/Degrader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvan::inserts {
namespace {

// Full wet, no dry, into a cleared destination; parameters from the list.
Stereo degrade(std::initializer_list<std::pair<Degrader::Parameter, float>> params, const Stereo& in,
               float rate = kRate)
{
    Degrader d;
    d.setSampleRate(rate);
    d.setDryWet(0.0f, 1.0f);
    for (const auto& [index, value] : params)
        d.setParameter(index, value);
    Stereo src = in, out(in.frames());
    d.process(out.pair(), src.pair(), static_cast<int32_t>(in.frames()), 0);
    return out;
}

// The longest run of equal consecutive samples.
size_t longestRun(const std::vector<float>& x)
{
    size_t best = 1, run = 1;
    for (size_t i = 1; i < x.size(); ++i) {
        run = x[i] == x[i - 1] ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

TEST(Degrader, TransparentSettingsAddTheInput)
{
    const Stereo in(noise(4000, 3), tone(500.0, 4000, 0.7));
    Degrader d;
    d.setSampleRate(kRate);
    d.setDryWet(0.25f, 0.5f);
    d.setParameter(Degrader::kBitDepth, 1.0f);
    d.setParameter(Degrader::kRate, 0.995f);
    d.setParameter(Degrader::kClip, 0.0f);
    d.setParameter(Degrader::kSmoothing, 1.0f);
    Stereo src = in, out(in.frames(), 0.1f);
    d.process(out.pair(), src.pair(), 4000, 0);
    for (size_t i = 0; i < in.frames(); ++i) {
        ASSERT_NEAR(out.left[i], 0.1f + 0.75f * in.left[i], 1e-6f) << i;
        ASSERT_NEAR(out.right[i], 0.1f + 0.75f * in.right[i], 1e-6f) << i;
    }
}

// Index trunc(240.99 x bit depth): below 10 the scaled sample is truncated without rescaling,
// so a signal under 1 vanishes; above it the output steps by 2 / 2^(0.1 index).
TEST(Degrader, TheQuantiserStepsFollowTheBitDepthIndex)
{
    struct Case {
        int index;
        double step; // 0: everything below 1 vanishes
    };
    const Case cases[] = {{0, 0}, {4, 0}, {9, 0}, {10, 0}, {20, 0.5}, {60, 2.0 / 64.0}, {140, 2.0 / 16384.0}};
    const Stereo in(tone(300.0, 3000, 0.95), tone(410.0, 3000, 0.6));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const float bitDepth = (static_cast<float>(c.index) + 0.5f) / 240.99f;
        const Stereo out = degrade({{Degrader::kBitDepth, bitDepth}, {Degrader::kRate, 1.0f}, {Degrader::kClip, 0.0f},
                                    {Degrader::kSmoothing, 1.0f}}, in);
        if (c.step == 0) {
            EXPECT_EQ(*std::max_element(out.left.begin(), out.left.end()), 0.0f);
            EXPECT_EQ(*std::min_element(out.left.begin(), out.left.end()), 0.0f);
            continue;
        }
        for (size_t i = 0; i < in.frames(); ++i) {
            const double levels = out.left[i] / c.step;
            ASSERT_NEAR(levels, std::round(levels), 1e-3) << i;
            ASSERT_LT(std::fabs(out.left[i]), std::fabs(in.left[i]) + 1e-6) << "truncated toward zero";
            ASSERT_LT(std::fabs(in.left[i] - out.left[i]), c.step * 1.0001) << i;
        }
    }
}

// The hold rate is 44100 x rate Hz, so a sample is held for 44100 / hold samples; a rate of 0
// holds for the first step's length instead of freezing the first sample for good.
TEST(Degrader, TheHoldRateSetsHowLongASampleIsHeld)
{
    struct Case {
        float rate;
        size_t held;
    };
    const Case cases[] = {{1.0f, 1}, {0.5f, 2}, {0.25f, 4}, {0.1f, 10}, {0.0f, 127}};
    const Stereo in(noise(20000, 5), noise(20000, 6));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const Stereo out = degrade({{Degrader::kBitDepth, 1.0f}, {Degrader::kRate, c.rate}, {Degrader::kClip, 0.0f},
                                    {Degrader::kSmoothing, 1.0f}}, in);
        EXPECT_NEAR(double(longestRun(out.left)), double(c.held), c.held > 100 ? 1.0 : 0.0);
        EXPECT_GT(rms(out.left, out.frames() / 2), 0.1) << "the signal keeps moving";
    }
}

// Mode 1's noise rides on the saturated signal's envelope and is centred on 0: a DC input
// settles to 0.7 v / (v^2 + 1) with v = 2 x input, and the noise adds no offset to it.
TEST(Degrader, TheSaturatorsNoiseFollowsTheEnvelopeWithoutAnOffset)
{
    const Stereo in(std::vector<float>(200000, 0.5f), std::vector<float>(200000, 0.0f));
    const Stereo out = degrade({{Degrader::kMode, 1.0f}}, in);
    double mean = 0, square = 0;
    const size_t from = 20000;
    for (size_t i = from; i < out.frames(); ++i) {
        mean += out.left[i];
        square += double(out.left[i]) * out.left[i];
    }
    mean /= double(out.frames() - from);
    const double spread = std::sqrt(square / double(out.frames() - from) - mean * mean);
    EXPECT_NEAR(mean, 0.35, 2e-4);
    EXPECT_GT(spread, 0.35 * 0.003) << "noise scaled by the envelope";
    EXPECT_LT(spread, 0.35 * 0.006);
    EXPECT_LT(rms(out.right, from), 1e-9) << "no envelope, no noise";
}

TEST(Degrader, ModesAboveOneWriteNothing)
{
    const Stereo in(noise(1000, 1), noise(1000, 2));
    Degrader d;
    d.setSampleRate(kRate);
    d.setParameter(Degrader::kMode, 2.0f);
    Stereo src = in, out(1000, 0.25f);
    d.process(out.pair(), src.pair(), 1000, 0);
    EXPECT_EQ(out.left, std::vector<float>(1000, 0.25f));
    EXPECT_EQ(out.right, std::vector<float>(1000, 0.25f));
}

} // namespace
} // namespace orvan::inserts
