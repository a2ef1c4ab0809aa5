#include "tools/testhost/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using orvan::testhost::HostConfig;
using orvan::testhost::Plugin;

namespace {

// A probe instance run for one second of silence, so that its output gain has snapped to
// 1 and its marks come out exactly.
std::unique_ptr<Plugin> settledProbe(float rate, int32_t block)
{
    std::string error;
    auto p = Plugin::load(ORVAN_PROBE_PLUGIN, {}, &error);
    EXPECT_TRUE(p) << error;
    if (!p)
        return p;
    p->setSampleRate(rate);
    p->setBlockSize(block);
    p->resume();
    p->renderFrames(static_cast<int64_t>(rate));
    return p;
}

std::vector<int64_t> marks(const std::vector<float>& channel, float value, int64_t base = 0)
{
    std::vector<int64_t> at;
    for (size_t i = 0; i < channel.size(); ++i)
        if (channel[i] == value)
            at.push_back(base + static_cast<int64_t>(i));
    return at;
}

} // namespace

TEST(ProbeBoundary, TicksFallOnTheirSamples)
{
    const struct {
        float rate;
        int32_t block;
    } cases[] = {{44100.0f, 64}, {44100.0f, 512}, {48000.0f, 128}, {48000.0f, 1000}};
    for (const auto& c : cases) {
        auto p = settledProbe(c.rate, c.block);
        ASSERT_TRUE(p);
        const int64_t start = p->samplePosition();
        const auto out = p->renderFrames(static_cast<int64_t>(c.rate / 10)); // 100 ticks
        const auto ticks = marks(out[0], 0.5f, start);
        ASSERT_GE(ticks.size(), 99u) << c.rate;
        const double perTick = c.rate / 1000.0;
        for (size_t k = 1; k < ticks.size(); ++k) {
            const int64_t gap = ticks[k] - ticks[k - 1];
            EXPECT_TRUE(gap == static_cast<int64_t>(std::floor(perTick)) || gap == static_cast<int64_t>(std::ceil(perTick)))
                << c.rate << "/" << c.block << ": " << gap;
        }
        // The tick positions keep to the ideal grid: within a sample of k * rate / 1000.
        const double phase = static_cast<double>(ticks[0]);
        for (size_t k = 0; k < ticks.size(); ++k)
            EXPECT_NEAR(static_cast<double>(ticks[k]) - phase, k * perTick, 1.0);
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}

TEST(ProbeBoundary, NotesDispatchAtTheTickThatFollowsTheirOffsetOnChannelZero)
{
    const int32_t offsets[] = {0, 1, 17, 43, 44, 100, 300, 511};
    for (int channel : {0, 5, 15}) {
        auto p = settledProbe(44100.0f, 512);
        ASSERT_TRUE(p);
        for (int32_t offset : offsets)
            p->noteOn(offset, 60, 100, channel);
        const auto& out = p->processBlock(512);
        const auto ticks = marks(out[0], 0.5f);
        const auto notes = marks(out[1], 1.0f); // 1 + channel 0, whatever the channel sent
        // Each tick runs the events whose offset lies before the end of its interval.
        std::vector<int64_t> expected;
        for (int32_t offset : offsets)
            for (int64_t tick : ticks)
                if (offset < tick + 44) {
                    if (expected.empty() || expected.back() != tick)
                        expected.push_back(tick);
                    break;
                }
        EXPECT_EQ(notes, expected) << "channel " << channel;
        for (int64_t n : notes)
            EXPECT_EQ(out[0][static_cast<size_t>(n)], 0.5f) << "a note lands on a tick";
    }
}

// The DC removal of a unit step through four one-pole stages against its closed form
// (1 - a)^4 * sum_k c_k C(n - k + 3, 3) p^(n - k), c = 1, -3, 3, -1, p = 1 - a.
TEST(ProbeBoundary, DcRemovalOfAStepMatchesItsClosedForm)
{
    for (float rate : {44100.0f, 48000.0f}) {
        auto p = settledProbe(rate, 256);
        ASSERT_TRUE(p);
        p->controlChange(0, 21, 127);
        // The step starts at the tick that dispatches the controller.
        std::vector<float> y;
        const auto out = p->renderFrames(static_cast<int64_t>(rate / 2));
        size_t start = 0; // the right output carries no tick marks
        while (start < out[1].size() && out[1][start] < 0.5f) // zeros carry the 1e-18 offsets
            ++start;
        y.assign(out[1].begin() + static_cast<long>(start), out[1].end());
        ASSERT_GT(y.size(), 1000u);
        const double a = std::sin(2.0 * M_PI * 5.0 / rate), q = 1.0 - a;
        const double c[4] = {1, -3, 3, -1};
        double peak = 0;
        for (size_t n = 0; n < y.size(); ++n) {
            double expected = 0;
            for (size_t k = 0; k < 4 && k <= n; ++k) {
                const double m = static_cast<double>(n - k) + 3.0;
                expected += c[k] * m * (m - 1) * (m - 2) / 6.0 * std::pow(q, static_cast<double>(n - k));
            }
            expected *= std::pow(q, 4);
            peak = std::max(peak, std::fabs(y[n] - expected));
        }
        EXPECT_LT(peak, 2e-4) << rate;
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}

TEST(ProbeBoundary, ZeroSampleRateInTheTimeInfoKeepsTheTicks)
{
    HostConfig config;
    config.timeInfoSampleRate = 0.0;
    std::string error;
    auto p = Plugin::load(ORVAN_PROBE_PLUGIN, config, &error);
    ASSERT_TRUE(p) << error;
    p->setSampleRate(48000.0f);
    p->setBlockSize(480);
    p->resume();
    p->renderFrames(48000);
    const auto out = p->renderFrames(4800);
    const auto ticks = marks(out[0], 0.5f);
    ASSERT_EQ(ticks.size(), 100u);
    for (size_t k = 1; k < ticks.size(); ++k)
        EXPECT_EQ(ticks[k] - ticks[k - 1], 48);
}
