/*
 * Checks the parts that the reverb is built from, each alone: random generator, pre-delay line,
 * crossfading biquad, allpass and tapped comb. The pre-delay and the allpass get an impulse
 * through process() in place, with one buffer as input and output, and the response shows delay or
 * energy. Arguments outside a setter's range are checked through the getters, and a shortened line
 * for a position that stays inside the new length.
 */
#include "engine/reverb/AllpassDiffuser.h"
#include "engine/reverb/CrossfadeBiquad.h"
#include "engine/reverb/PreDelayLine.h"
#include "engine/reverb/RuntimeRandom.h"
#include "engine/reverb/TapComb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvan {
namespace {

std::vector<float> impulse(int32_t n, int32_t at = 0)
{
    std::vector<float> v(static_cast<size_t>(n), 0.0f);
    v[static_cast<size_t>(at)] = 1.0f;
    return v;
}

int32_t firstNonZero(const std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return static_cast<int32_t>(i);
    return -1;
}

TEST(RuntimeRandom, MatchesThePlatformSequence)
{
    RuntimeRandom random(1);
    // The values that rand() of the Microsoft C runtime gives for seed 1; each call advances the
    // generator, so the order matters.
    for (int32_t expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(random.next(), expected);
}

TEST(PreDelayLine, DelaysByItsLengthWithOneSampleAtLeast)
{
    const struct {
        int32_t length, delay;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {37, 37}, {-4, 1}, {50000, 50000}};
    for (const auto& c : cases) {
        PreDelayLine line(50000);
        line.setLength(c.length);
        // Ten samples more than the longest delay, so that an impulse delayed by 50000 still falls
        // inside the buffer.
        std::vector<float> signal = impulse(50010);
        line.process(signal.data(), signal.data(), 50010);
        EXPECT_EQ(firstNonZero(signal), c.delay) << "length " << c.length;
    }
    PreDelayLine line(100);
    line.setLength(1000);
    EXPECT_EQ(line.length(), 100);
}

TEST(PreDelayLine, ShorteningKeepsThePositionInside)
{
    PreDelayLine line(50000);
    line.setLength(40000);
    std::vector<float> signal(30000, 0.5f);
    line.process(signal.data(), signal.data(), 30000);
    ASSERT_EQ(line.position(), 30000);
    // The first step shrinks the line to 100 while the position is 30000; a position left there
    // would fall outside the length in use. Length 0 counts as 1.
    for (int32_t length : {100, 1, 0}) {
        line.setLength(length);
        EXPECT_LT(line.position(), std::max(length, 1));
        std::vector<float> probe = impulse(300);
        line.process(probe.data(), probe.data(), 300);
        // The impulse takes the new length; nothing from beyond it comes back.
        const size_t delay = static_cast<size_t>(std::max(length, 1));
        EXPECT_EQ(probe[delay], 1.0f) << "length " << length;
        // Samples before the delay are not checked, since old signal within the new length may
        // still come out there.
        for (size_t i = delay + 1; i < probe.size(); ++i)
            ASSERT_EQ(probe[i], 0.0f) << "length " << length << " at " << i;
        EXPECT_LT(line.position(), std::max(length, 1));
    }
}

TEST(CrossfadeBiquad, DesignsHaveTheirResponseAtDcAndNyquist)
{
    const struct {
        bool lowpass;
        float dc, nyquist;
    } cases[] = {{true, 1.0f, 0.0f}, {false, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        CrossfadeBiquad f;
        f.setSampleRate(44100.0f);
        if (c.lowpass)
            f.designLowpass(5000.0f, 0.8f);
        else
            f.designHighpass(5000.0f, 0.8f);
        const auto& s = f.current();
        // At DC z is 1, so the gain is the sum of the b terms over 1 - f1 - f2; the f terms are
        // added in the recursion, hence the minus signs. At Nyquist z is -1 and the terms of odd
        // index change sign.
        EXPECT_NEAR((s.b0 + s.b1 + s.b2) / (1.0f - s.f1 - s.f2), c.dc, 1e-5f);
        EXPECT_NEAR((s.b0 - s.b1 + s.b2) / (1.0f + s.f1 - s.f2), c.nyquist, 1e-5f);
    }
}

TEST(CrossfadeBiquad, CrossfadesFromTheSetBeforeTheFirstRedesign)
{
    CrossfadeBiquad reference, fading;
    for (CrossfadeBiquad* f : {&reference, &fading}) {
        f->setSampleRate(44100.0f);
        f->designLowpass(1000.0f, 0.8f);
        std::vector<float> warm(64, 1.0f);
        f->process(warm.data(), warm.data(), 64);
    }
    // Two redesigns without a block between them: the 3000 Hz set has never been heard, so the
    // fade has to start from the 1000 Hz set that the reference still runs.
    fading.designLowpass(3000.0f, 0.8f);
    fading.designLowpass(9000.0f, 0.8f);
    EXPECT_TRUE(fading.fading());

    const struct {
        int32_t frames;
    } blocks[] = {{64}, {8}};
    for (const auto& b : blocks) {
        CrossfadeBiquad r = reference, f = fading;
        std::vector<float> in(static_cast<size_t>(b.frames));
        for (int32_t i = 0; i < b.frames; ++i)
            in[static_cast<size_t>(i)] = std::sin(0.3f * static_cast<float>(i));
        std::vector<float> oldOut(in), out(in);
        r.process(oldOut.data(), oldOut.data(), b.frames);
        f.process(out.data(), out.data(), b.frames);
        const int32_t held = std::min(b.frames, CrossfadeBiquad::kHold);
        for (int32_t i = 0; i < held; ++i)
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], oldOut[static_cast<size_t>(i)]) << i;
        if (b.frames > 40) {
            EXPECT_NE(out[40], oldOut[40]); // the new set has taken over after the fade
        }
        // The fade ends with the block, even when the block has only 8 frames.
        EXPECT_FALSE(f.fading());
    }
}

TEST(AllpassDiffuser, LengthLimitsAndUnitEnergy)
{
    const struct {
        int32_t asked, length;
    } cases[] = {{5, 10}, {2000, 1000}, {10, 10}, {317, 317}};
    for (const auto& c : cases) {
        AllpassDiffuser a;
        a.setDelay(c.asked);
        EXPECT_EQ(a.length(), c.length);
        std::vector<float> signal = impulse(40000);
        a.process(signal.data(), signal.data(), 40000);
        double energy = 0.0;
        for (float v : signal)
            energy += static_cast<double>(v) * v;
        // An allpass passes every frequency at unit gain, so the squares of its impulse response
        // sum to 1; 40000 samples leave room for the tail to die away.
        EXPECT_NEAR(energy, 1.0, 1e-4) << "length " << c.length;
        EXPECT_FALSE(a.clean());
        a.clear();
        EXPECT_TRUE(a.clean());
    }
    AllpassDiffuser a;
    a.setGain(3.0f);
    EXPECT_EQ(a.gain(), 1.0f);
}

// The vectors hold the storage and the comb reads from them, as the ring-down test shows by
// writing to ring after setRing(). A copied fixture would have its comb still reading the first
// one's ring.
struct CombFixture {
    std::vector<float> memory = std::vector<float>(15000);
    std::vector<float> ring = std::vector<float>(4000);
    TapComb comb;
    CombFixture()
    {
        comb.attachBuffer(memory.data(), 15000);
        comb.setRing(ring.data(), 4000);
    }
};

TEST(TapComb, TapOffsetIsWholeCombLengths)
{
    const struct {
        int32_t length, offset, tap;
        double decay;
        float gain;
    } cases[] = {
        {100, 99, 0, 0.999, 1.0f},                             // below one length: offset 0, gain 1 + level
        {100, 250, 200, 0.999, static_cast<float>(std::pow(0.999, 200))},
        {300, 299, 0, 0.5, 1.0f},
    };
    for (const auto& c : cases) {
        CombFixture f;
        f.comb.setShape(0.0f, 10); // no short-comb shaping
        f.comb.setLength(c.length);
        f.comb.setDecay(0.0f, c.decay);
        f.comb.setTapLevel(0.0f);
        // The offset is cut to whole comb lengths: 250 with length 100 gives 200, so the tap sits
        // at 1000 + 200 and its gain is 0.999^200, about 0.819.
        f.comb.setTapOffset(c.offset, 1000);
        EXPECT_EQ(f.comb.tapOffset(), c.tap);
        EXPECT_EQ(f.comb.tapPosition(), 1000 + c.tap);
        EXPECT_FLOAT_EQ(f.comb.tapGain(), c.gain);
        f.comb.setTapLevel(0.25f);
        EXPECT_FLOAT_EQ(f.comb.tapGain(), c.gain + 0.25f);
    }
}

TEST(TapComb, RingsDownByItsDecayPerPass)
{
    CombFixture f;
    f.comb.setShape(0.0f, 10);
    f.comb.setLength(50);
    f.comb.setDecay(0.0f, 0.99);
    f.comb.setTapLevel(0.0f);
    // Offset 0 from base 3999 reads the last ring frame first and then wraps to 0, so in 500
    // samples the impulse is read once.
    f.comb.setTapOffset(0, 3999);
    f.ring[3999] = 1.0f; // read at the first sample
    std::vector<float> out(500, 0.0f);
    f.comb.process(out.data(), 500);
    // The input enters the delay and returns every 50 samples, inverted and scaled by x^50.
    const double pass = std::pow(0.99, 50);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[50], -pass, 1e-6);
    EXPECT_NEAR(out[100], pass * pass, 1e-6);
    EXPECT_NEAR(out[150], -pass * pass * pass, 1e-6);
    EXPECT_EQ(out[75], 0.0f);
}

TEST(TapComb, ShortCombsAreShaped)
{
    CombFixture f;
    f.comb.setLength(1000);
    f.comb.setDecay(0.0f, 0.999);
    f.comb.setTapLevel(0.0f);
    f.comb.setShape(0.6f, 2000);
    // 0.4 * 0.75 + 0.25 = 0.55; the gain then goes halfway from there to 1, giving 0.775. The half
    // is 1000 / 2000, the comb length over the second shape argument.
    const float e = (1.0f - 0.6f) * 0.75f + 0.25f;
    EXPECT_FLOAT_EQ(f.comb.tapGain(), e + (1.0f - e) * 0.5f);
}

} // namespace
} // namespace orvan
