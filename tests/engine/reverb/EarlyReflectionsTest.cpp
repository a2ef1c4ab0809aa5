/*
 * Checks the early reflection taps: which feeding stage they belong to, how spread moves their
 * pans, that gains stay finite and that delays fit the ring. The Early helper applies the settings
 * and then allocates, and the tests work on such an object through getters or process().
 */
#include "engine/reverb/EarlyReflections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvan {
namespace {

struct Early {
    EarlyReflections er;
    explicit Early(int32_t type, float rate = 44100.0f)
    {
        er.setSampleRate(rate);
        er.setRoomType(type);
        er.setSize(1.0f);
        er.setDiffusion(0.2f);
        er.setDirect(0.0f);
        er.setSpread(0.5f);
        // Room is asked for blocks of 512 frames, the largest the tests process. The check is
        // non-fatal because a constructor cannot use the fatal ones of gtest.
        EXPECT_TRUE(er.allocate(512));
    }
};

TEST(EarlyReflections, TapsAreFedByThirds)
{
    const struct {
        int32_t type;
        // With n taps, each stage gets n / 3 and the remainder goes to the last: 7 taps split into
        // 2, 2 and 3.
        std::vector<int32_t> stages;
    } cases[] = {
        {0, {1, 1, 2, 2, 3, 3}},
        {1, {1, 1, 2, 2, 3, 3}},
        {2, {1, 1, 2, 2, 3, 3, 3}},
        {3, {}},
    };
    for (const auto& c : cases) {
        Early e(c.type);
        ASSERT_EQ(e.er.tapCount(), static_cast<int32_t>(c.stages.size())) << c.type;
        for (size_t j = 0; j < c.stages.size(); ++j)
            EXPECT_EQ(e.er.stageOfTap(static_cast<int32_t>(j)), c.stages[j]) << c.type << " tap " << j;
    }
}

TEST(EarlyReflections, SpreadMapsThePans)
{
    const struct {
        float spread;
        // At 0.5 the table pans come back as they are; at 1 each pan is pushed completely to one
        // side.
        bool unchanged, hard;
    } cases[] = {{0.5f, true, false}, {1.0f, false, true}};
    for (const auto& c : cases) {
        Early e(0);
        e.er.setSpread(c.spread);
        for (int32_t j = 0; j < e.er.tapCount(); ++j) {
            const float table[2] = {kEarlyReflectionTaps[0][j].leftPan, kEarlyReflectionTaps[0][j].rightPan};
            for (int32_t side = 0; side < 2; ++side) {
                const float pan = e.er.tapPan(side, j);
                if (c.unchanged) {
                    EXPECT_FLOAT_EQ(pan, table[side]);
                }
                if (c.hard) {
                    EXPECT_TRUE(pan == 0.0f || pan == 1.0f) << pan;
                }
            }
        }
    }
    // A table pan outside 0..1 (the right pan 1.5 of type 1) puts a negative share on one side.
    Early e(1);
    EXPECT_LT(e.er.mixGain(1, 0, 0) * e.er.mixGain(1, 0, 1), 0.0f);
}

TEST(EarlyReflections, GainsStayFiniteForAnyDiffusion)
{
    for (float d : {0.0f, 0.005f, 0.01f, 0.0101f, 0.07f, 1.0f}) {
        Early e(2);
        e.er.setDiffusion(d);
        for (int32_t j = 0; j < e.er.tapCount(); ++j)
            for (int32_t side = 0; side < 2; ++side)
                ASSERT_TRUE(std::isfinite(e.er.tapGain(side, j))) << d;
    }
}

TEST(EarlyReflections, EveryTapLandsAtItsDelay)
{
    for (int32_t type = 0; type < kEarlyRoomTypes; ++type)
        for (float rate : {22050.0f, 44100.0f}) {
            Early e(type, rate);
            const int32_t longest = e.er.longestDelay();
            // This means longest + 256 <= ringFrames: the ring keeps at least 256 frames more than
            // the longest delay.
            ASSERT_LT(longest + 256, e.er.ringFrames() + 1);
            std::vector<float> l(longest + 600, 0.0f), r(longest + 600, 0.0f), ol(l.size()), orr(l.size());
            l[0] = r[0] = 1.0f;
            for (size_t start = 0; start < l.size(); start += 300) {
                // The total need not be a multiple of 300, so the last block takes what is left.
                const int32_t n = static_cast<int32_t>(std::min<size_t>(300, l.size() - start));
                e.er.process(l.data() + start, r.data() + start, ol.data() + start, orr.data() + start, n);
            }
            // Nothing but the direct share at the start: no tap wraps onto delay 0.
            EXPECT_FLOAT_EQ(ol[0], e.er.directGain()) << type;
            EXPECT_FLOAT_EQ(orr[0], e.er.directGain()) << type;
            // Type 3 has no taps, so there is nothing to arrive.
            if (type < 3) {
                // The longest tap arrives at its full delay.
                EXPECT_NE(ol[static_cast<size_t>(longest)] + orr[static_cast<size_t>(longest)], 0.0f) << type;
            }
            for (size_t i = 0; i < ol.size(); ++i)
                ASSERT_TRUE(std::isfinite(ol[i]) && std::isfinite(orr[i]));
        }
}

TEST(EarlyReflections, ShrinkingKeepsThePositionInTheRing)
{
    Early e(2);
    std::vector<float> in(512, 0.1f), out(512);
    // 40 blocks of 512 are 20480 frames, enough to carry the position past 4000; it must then fold
    // back when size 0 shrinks the ring.
    for (int i = 0; i < 40; ++i)
        e.er.process(in.data(), in.data(), out.data(), out.data(), 512);
    ASSERT_GT(e.er.position(), 4000);
    e.er.setSize(0.0f);
    EXPECT_LT(e.er.position(), e.er.ringFrames());
    // The position must also hold after a further block, which moves it on within the new ring.
    e.er.process(in.data(), in.data(), out.data(), out.data(), 512);
    EXPECT_LT(e.er.position(), e.er.ringFrames());
}

} // namespace
} // namespace orvan
