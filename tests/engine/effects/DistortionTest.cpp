#include "InsertTestSignals.h"
#include "engine/effects/Distortion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvan::inserts {
namespace {

Stereo distort(float mode, float drive, float level, float quantisation, const Stereo& in)
{
    Distortion d;
    d.setSampleRate(kRate);
    d.setParameter(Distortion::kMode, mode);
    d.setParameter(Distortion::kDrive, drive);
    d.setParameter(Distortion::kLevel, level);
    d.setParameter(Distortion::kQuantisation, quantisation);
    Stereo src = in, out(in.frames());
    d.process(out.pair(), src.pair(), static_cast<int32_t>(in.frames()), 0);
    return out;
}

double peakOf(const std::vector<float>& x)
{
    double p = 0;
    for (float v : x)
        p = std::max(p, double(std::fabs(v)));
    return p;
}

// The band-passed, driven signal is limited before the output gain K = (0.2 D + 1) / D x
// (level + 1) with D = 40 drive^2 + 0.1: the hard clipper's flat tops sit at K, the soft
// clipper b / (b^2 + 1) peaks at K / 2.
TEST(Distortion, TheClippersLimitTheBandPassBeforeTheGain)
{
    struct Case {
        float mode, drive, level;
        double ceiling; // over K
        bool flatTops;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 1.0, true},
        {1.0f, 0.6f, 0.2f, 1.0, true},
        {0.0f, 1.0f, 1.0f, 0.5, false},
        {0.0f, 0.6f, 0.0f, 0.5, false},
    };
    const Stereo in(tone(400.0, 20000, 0.9), tone(900.0, 20000, 0.9));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " drive " << c.drive);
        const Stereo out = distort(c.mode, c.drive, c.level, 0.5f, in);
        const double d = 40.0 * c.drive * c.drive + 0.1;
        const double k = (0.2 * d + 1.0) / d * (c.level + 1.0);
        for (const auto* ch : {&out.left, &out.right}) {
            EXPECT_LE(peakOf(*ch), k * c.ceiling * (1 + 1e-5));
            EXPECT_GT(peakOf(*ch), k * c.ceiling * 0.98);
            const size_t atCeiling = std::count_if(ch->begin(), ch->end(),
                [&](float v) { return std::fabs(std::fabs(v) - k * c.ceiling) < 1e-6; });
            if (c.flatTops) {
                EXPECT_GT(atCeiling, ch->size() / 4);
            }
            EXPECT_TRUE(allFinite(*ch));
        }
    }
}

// Mode 2 shapes by (e^(o x) - 1) / o, o = 4 (drive + 0.5), limited to +-0.5, and rounds
// toward zero to steps of 0.1 x quantisation + 0.0001.
TEST(Distortion, TheExponentialShaperIsLimitedAndQuantised)
{
    const Stereo in(tone(300.0, 4000, 1.0), tone(50.0, 4000, 0.01));
    for (float q : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(q);
        const Stereo out = distort(2.0f, 0.5f, 1.0f, q, in);
        const double step = 0.1 * q + 0.0001;
        EXPECT_LE(peakOf(out.left), 0.5);
        for (size_t i = 0; i < in.frames(); ++i) {
            const double levels = out.left[i] / step;
            ASSERT_NEAR(levels, std::round(levels), 1e-2) << i;
            const double x = in.left[i];
            const double shaped = x >= 0 ? std::min((std::exp(4.0 * x) - 1) / 4.0, 0.5) : std::max((1 - std::exp(-4.0 * x)) / 4.0, -0.5);
            ASSERT_NEAR(out.left[i], shaped, step + 1e-5) << i;
        }
    }
}

// A source with one channel: only the left side runs.
TEST(Distortion, AMonoSourceRunsTheLeftChannelOnly)
{
    Distortion d;
    d.setSampleRate(kRate);
    std::vector<float> in = tone(400.0, 512, 0.5), out(512, 0.0f);
    float* src[2] = {in.data(), nullptr};
    float* dst[2] = {out.data(), nullptr};
    d.process(dst, src, 512, 0);
    EXPECT_GT(rms(out), 0.01);
    EXPECT_TRUE(allFinite(out));
}

} // namespace
} // namespace orvan::inserts
