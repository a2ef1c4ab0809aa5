#include "engine/effects/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace orvan {
namespace {

struct Output {
    std::vector<float> left, right;
};

Output limit(Limiter& lim, const std::vector<float>& l, const std::vector<float>& r, int block = 300)
{
    Output out{std::vector<float>(l.size(), -9.0f), std::vector<float>(r.size(), -9.0f)};
    for (size_t at = 0; at < l.size(); at += block) {
        const int n = static_cast<int>(std::min<size_t>(block, l.size() - at));
        float* in[2] = {const_cast<float*>(l.data() + at), const_cast<float*>(r.data() + at)};
        float* o[2] = {out.left.data() + at, out.right.data() + at};
        lim.process(o, in, n, 0);
    }
    return out;
}

TEST(Limiter, InactiveUntilTheSampleRateArrives)
{
    Limiter lim;
    EXPECT_STREQ(lim.name(), "limiter");
    EXPECT_FALSE(lim.isActive());
    std::vector<float> x(64, 0.5f);
    const Output out = limit(lim, x, x);
    EXPECT_EQ(out.left[5], -9.0f);
    lim.setSampleRate(44100.0f);
    EXPECT_TRUE(lim.isActive());
}

TEST(Limiter, QuietSignalsPassAtUnityDelayedByTheLookAhead)
{
    struct Case {
        float rate;
        float attack;
        int lookAhead;
        int delay; // what the ring delays by
    };
    const Case cases[] = {
        {44100, 0.01f, 44, 44}, // the default attack
        {48000, 0.01f, 48, 48},
        {96000, 0.02f, 192, 192},
        {44100, 0.0f, 0, 1024},   // no look-ahead reads a full ring back
        {44100, 0.3f, 1323, 299}, // a look-ahead past the ring wraps
    };
    for (const Case& c : cases) {
        Limiter lim;
        lim.setSampleRate(c.rate);
        lim.setParameter(Limiter::kAttack, c.attack);
        EXPECT_EQ(lim.lookAhead(), c.lookAhead) << c.rate << " " << c.attack;
        std::vector<float> l(4000), r(4000);
        for (int i = 0; i < 4000; ++i) {
            l[i] = 0.85f * std::sin(0.013f * static_cast<float>(i));
            r[i] = -0.5f * std::sin(0.029f * static_cast<float>(i));
        }
        const Output out = limit(lim, l, r);
        for (int i = 0; i < 4000; ++i) {
            const float el = i >= c.delay ? l[i - c.delay] : 0.0f;
            const float er = i >= c.delay ? r[i - c.delay] : 0.0f;
            ASSERT_EQ(out.left[i], el) << c.rate << " " << c.attack << " at " << i;
            ASSERT_EQ(out.right[i], er) << c.rate << " " << c.attack << " at " << i;
        }
    }
}

// Whatever arrives, no output sample rises above the ceiling, and a sustained loud signal is
// brought down to the ceiling rather than muted.
TEST(Limiter, NothingAboveTheCeilingLeavesIt)
{
    using Signal = std::function<float(int, std::mt19937&)>;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    struct Source {
        const char* what;
        Signal left, right;
    };
    const Source sources[] = {
        {"step to 4", [](int i, std::mt19937&) { return i < 3000 ? 0.1f : 4.0f; },
            [](int, std::mt19937&) { return 0.0f; }},
        {"single spikes", [](int i, std::mt19937&) { return i % 997 == 500 ? 10.0f : 0.2f; },
            [](int i, std::mt19937&) { return i % 1499 == 9 ? -25.0f : 0.0f; }},
        {"loud noise", [&](int, std::mt19937& g) { return 3.0f * unit(g); },
            [&](int, std::mt19937& g) { return 5.0f * unit(g); }},
        {"sine burst", [](int i, std::mt19937&) { return i > 5000 && i < 9000 ? 2.0f * std::sin(0.142f * i) : 0.0f; },
            [](int i, std::mt19937&) { return i > 5000 && i < 9000 ? 2.0f * std::cos(0.142f * i) : 0.0f; }},
        {"loud and quiet", [](int i, std::mt19937&) { return (i / 200) % 2 ? 6.0f * std::sin(0.05f * i) : 0.3f; },
            [](int i, std::mt19937&) { return (i / 333) % 2 ? -8.0f : 0.1f; }},
    };
    struct Setting {
        float rate, ceiling, attack, release;
    };
    const Setting settings[] = {
        {44100, 0.9f, 0.01f, 0.01f}, // the defaults
        {48000, 0.5f, 0.05f, 0.2f},
        {96000, 1.0f, 0.001f, 0.5f},
        {44100, 0.7f, 0.0f, 0.0f},   // instant envelope, full-ring delay
        {44100, 0.9f, 0.4f, 0.01f},  // look-ahead wrapping the ring
        {22050, 0.25f, 0.02f, 1.0f},
    };
    constexpr int kFrames = 20000;
    for (const Setting& s : settings) {
        for (const Source& src : sources) {
            std::mt19937 random(7);
            std::vector<float> l(kFrames), r(kFrames);
            for (int i = 0; i < kFrames; ++i) {
                l[i] = src.left(i, random);
                r[i] = src.right(i, random);
            }
            Limiter lim;
            lim.setSampleRate(s.rate);
            lim.setParameter(Limiter::kCeiling, s.ceiling);
            lim.setParameter(Limiter::kAttack, s.attack);
            lim.setParameter(Limiter::kRelease, s.release);
            lim.reset();
            const Output out = limit(lim, l, r, 257);
            float peak = 0.0f;
            for (int i = 0; i < kFrames; ++i) {
                ASSERT_LE(std::fabs(out.left[i]), s.ceiling) << src.what << " rate " << s.rate << " at " << i;
                ASSERT_LE(std::fabs(out.right[i]), s.ceiling) << src.what << " rate " << s.rate << " at " << i;
                peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
            }
            EXPECT_GT(peak, 0.5f * s.ceiling) << src.what << " is limited, not muted";
        }
    }
}

TEST(Limiter, GainRecoversAfterABurstAndResetForgetsIt)
{
    Limiter lim;
    lim.setSampleRate(44100.0f);
    std::vector<float> l(6000, 0.5f), r(6000, 0.0f);
    std::fill(l.begin() + 1000, l.begin() + 1100, 5.0f);
    const Output out = limit(lim, l, r);
    const int delay = lim.lookAhead();
    EXPECT_LT(out.left[1050 + delay], 0.9f + 1e-6f);
    EXPECT_LT(out.left[1110 + delay], 0.45f); // just after the burst the gain is still down
    EXPECT_NEAR(out.left[2000 + delay], 0.5f, 1e-4f); // 1 ms release: long recovered

    const std::vector<float> spike(64, 3.0f);
    limit(lim, spike, spike);
    lim.reset(); // rings, peak and envelope start over
    const Output after = limit(lim, std::vector<float>(200, 0.3f), std::vector<float>(200, 0.3f));
    EXPECT_EQ(after.left[10], 0.0f);
    EXPECT_EQ(after.left[delay + 5], 0.3f);
}

TEST(Limiter, ZeroOrInvalidCeilingSilencesWithoutNaN)
{
    for (float ceiling : {0.0f, -1.0f, NAN}) {
        Limiter lim;
        lim.setSampleRate(44100.0f);
        lim.setParameter(Limiter::kCeiling, ceiling);
        lim.reset();
        const Output out = limit(lim, std::vector<float>(500, 0.5f), std::vector<float>(500, 0.0f));
        for (float y : out.left)
            ASSERT_EQ(y, 0.0f) << ceiling;
    }
}

} // namespace
} // namespace orvan
