#include "InsertTestSignals.h"
#include "engine/effects/StereoEnhancer.h"

#include <gtest/gtest.h>

namespace orvan::inserts {
namespace {

Stereo enhance(float width, float gain, float low, float high, const Stereo& in, bool inPlace = true)
{
    StereoEnhancer e;
    e.setSampleRate(kRate);
    e.setParameter(StereoEnhancer::kWidth, width);
    e.setParameter(StereoEnhancer::kGain, gain);
    e.setParameter(StereoEnhancer::kLowEdge, low);
    e.setParameter(StereoEnhancer::kHighEdge, high);
    Stereo src = in, out(in.frames(), 0.5f);
    Stereo& dst = inPlace ? src : out;
    e.process(dst.pair(), src.pair(), static_cast<int32_t>(in.frames()), 0);
    return dst;
}

// Over the full band: l' = S (l + r) + W (l - r), r' = S (l + r) - W (l - r) with
// S = 2 gain cos(width pi/2), W = 2 gain sin(width pi/2), written over the destination.
TEST(StereoEnhancer, TheFullBandTakesSumAndDifferenceGains)
{
    struct Case {
        float width, gain;
        float left, right; // for l = 0.3, r = 0.1
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.4f, 0.4f},         // mono
        {1.0f, 0.5f, 0.2f, -0.2f},        // difference only
        {0.5f, 0.5f, 0.4242641f, 0.1414214f}, // equal power: sqrt 2 x the input
        {0.75f, 0.25f, 0.1689f, -0.0158f},
    };
    const Stereo in(std::vector<float>(64, 0.3f), std::vector<float>(64, 0.1f));
    for (bool inPlace : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "width " << c.width << " gain " << c.gain << (inPlace ? " in place" : ""));
            const Stereo out = enhance(c.width, c.gain, 0.0f, 1.0f, in, inPlace);
            EXPECT_NEAR(out.left[63], c.left, 2e-4f);
            EXPECT_NEAR(out.right[63], c.right, 2e-4f);
        }
}

TEST(StereoEnhancer, DoesNothingUnlessTheHighEdgeIsAboveTheLowEdge)
{
    const Stereo in(noise(1000, 1), noise(1000, 2));
    for (auto [low, high] : {std::pair{0.5f, 0.5f}, std::pair{0.7f, 0.3f}, std::pair{1.0f, 0.0f}}) {
        const Stereo out = enhance(1.0f, 1.0f, low, high, in, false);
        EXPECT_EQ(out.left, std::vector<float>(1000, 0.5f));
        EXPECT_EQ(out.right, std::vector<float>(1000, 0.5f));
    }
}

// Width 0 turns the part it widens to a mono sum, so an anti-phase tone there vanishes, and
// one outside the band comes through unchanged.
TEST(StereoEnhancer, OnlyTheBandBetweenTheEdgesIsWidened)
{
    struct Case {
        const char* what;
        float low, high;
        double hz;
        bool widened;
    };
    const Case cases[] = {
        {"above the low edge: low tone", 0.02f, 1.0f, 20.0, false},
        {"above the low edge: high tone", 0.02f, 1.0f, 6000.0, true},
        {"below the high edge: low tone", 0.0f, 0.1f, 20.0, true},
        {"below the high edge: high tone", 0.0f, 0.1f, 8000.0, false},
        {"between: below", 0.02f, 0.5f, 15.0, false},
        {"between: inside", 0.02f, 0.5f, 450.0, true},
        {"between: above", 0.02f, 0.5f, 19000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> l = tone(c.hz, 44100, 0.5), r = l;
        for (float& v : r)
            v = -v;
        const Stereo out = enhance(0.0f, 0.5f, c.low, c.high, Stereo(l, r));
        const double ratio = rms(out.left, 22050) / rms(l, 22050);
        // Two-pole splits: the parts do not cancel as cleanly as the width does.
        if (c.widened)
            EXPECT_LT(ratio, 0.25);
        else
            EXPECT_NEAR(ratio, 1.0, 0.15);
        EXPECT_TRUE(allFinite(out.left) && allFinite(out.right));
    }
}

} // namespace
} // namespace orvan::inserts
