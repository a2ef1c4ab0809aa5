#include "InsertTestSignals.h"
#include "engine/effects/Phaser.h"

#include <gtest/gtest.h>

namespace orvan::inserts {
namespace {

// The sweep at full rate turns 3 x 1.001 times a second.
constexpr double kShift = 3.0 * 1.001;

// Without feedback and dry the phaser is a single-sideband shifter: a tone comes out moved by
// the sweep's rate, up on the left and, reversed, down on the right. What is left at the
// mirrored frequency shows how far the two all-pass chains are from 90 degrees apart: a
// phase error e leaves an image tan(e / 2) below the shifted tone, -34 dB for 2.2 degrees.
TEST(Phaser, ShiftsAToneBySingleSidebandAcrossTheBand)
{
    constexpr size_t kFrames = 4 * 44100;
    const double fractions[] = {0.002, 0.004, 0.01, 0.03, 0.1, 0.2, 0.3, 0.4, 0.45, 0.48};
    for (double f : fractions) {
        const double hz = f * kRate;
        SCOPED_TRACE(::testing::Message() << hz << " Hz");
        Phaser p;
        p.setSampleRate(kRate);
        p.setParameter(Phaser::kBothAmounts, 1.0f);
        p.setParameter(Phaser::kBothFeedbacks, 0.0f);
        p.setParameter(Phaser::kBothRates, 1.0f);
        const std::vector<float> x = tone(hz, kFrames, 0.5);
        Stereo io(x, x);
        p.process(io.pair(), io.pair(), static_cast<int32_t>(kFrames), 0);
        const size_t from = 4410;
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& y = c == 0 ? io.left : io.right;
            const double direction = c == 0 ? 1.0 : -1.0;
            const double shifted = amplitudeAt(y, hz + direction * kShift, from);
            const double image = amplitudeAt(y, hz - direction * kShift, from);
            const double original = amplitudeAt(y, hz, from);
            // 0.9 x the parabolic sine's fundamental, 32 / pi^3, x the input.
            EXPECT_NEAR(shifted, 0.5 * 0.9 * 32.0 / (M_PI * M_PI * M_PI), 0.02) << "channel " << c;
            EXPECT_LT(20.0 * std::log10(image / shifted), -34.0) << "channel " << c;
            EXPECT_LT(original, shifted * 0.01) << "channel " << c;
        }
    }
}

TEST(Phaser, WithBothAmountsZeroOnlyTheDryTermRemains)
{
    const Stereo in(noise(3000, 4), tone(300.0, 3000, 0.5));
    for (float mode : {0.0f, 1.0f}) {
        SCOPED_TRACE(mode);
        Phaser p;
        p.setSampleRate(kRate);
        p.setParameter(Phaser::kMode, mode);
        p.setParameter(Phaser::kBothAmounts, 0.0f);
        p.setDryWet(0.4f, 1.0f);
        Stereo io = in;
        p.process(io.pair(), io.pair(), 3000, 0);
        for (size_t i = 0; i < in.frames(); ++i) {
            ASSERT_NEAR(io.left[i], 0.4f * in.left[i], 1e-6f);
            ASSERT_NEAR(io.right[i], 0.4f * in.right[i], 1e-6f);
        }
    }
}

// Mode 0 feeds both channels the mono sum, also in place where the left output is written
// before the right channel would read its input; mode 1 keeps the channels apart.
TEST(Phaser, ModeZeroSumsTheChannelsAndModeOneKeepsThemApart)
{
    const std::vector<float> l = tone(500.0, 8000, 0.5), silent(8000, 0.0f);
    for (float mode : {0.0f, 1.0f}) {
        SCOPED_TRACE(mode);
        Phaser p;
        p.setSampleRate(kRate);
        p.setParameter(Phaser::kMode, mode);
        p.setParameter(Phaser::kRightReversed, 0.0f);
        p.setParameter(Phaser::kBothRates, 0.5f);
        p.setParameter(Phaser::kBothAmounts, 1.0f);
        Stereo io(l, silent);
        p.process(io.pair(), io.pair(), 8000, 0);
        if (mode == 0.0f) {
            EXPECT_LT(maxDifference(io.left, io.right), 1e-6);
            EXPECT_GT(rms(io.right), 0.05);
        } else {
            EXPECT_LT(rms(io.right), 1e-6);
        }
    }
}

// Full feedback and amounts with a loud input stay bounded.
TEST(Phaser, FeedbackAtItsLimitsStaysFinite)
{
    for (float feedback : {1.0f, -1.0f}) {
        Phaser p;
        p.setSampleRate(kRate);
        p.setParameter(Phaser::kBothAmounts, 1.0f);
        p.setParameter(Phaser::kBothFeedbacks, feedback);
        Stereo io(noise(88200, 1, 1.0f), noise(88200, 2, 1.0f));
        p.process(io.pair(), io.pair(), 88200, 0);
        EXPECT_TRUE(allFinite(io.left) && allFinite(io.right));
        EXPECT_LT(rms(io.left), 20.0);
    }
}

} // namespace
} // namespace orvan::inserts
