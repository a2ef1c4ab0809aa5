/*
 * Checks what happens to rendered audio on its way to the host: gain ramps, replacing or
 * accumulating, meters, the MIDI lamp, DC removal, the floating-point state and the load
 * measurement. A Probe renders a known signal and records its calls, and a StereoBlock stands for
 * the host's buffers. Gains move gradually after a start, so tests that need a steady level call
 * settle() first. Several tests compute the expected samples one at a time and compare bit
 * patterns, so a change in the order of the arithmetic can fail them even when it sounds the same.
 */
#include "Probe.h"

#include "plugin/PluginConstants.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

using namespace orvan;
using namespace orvan::test;

namespace {

// Runs blocks until the output gain of both outputs has snapped to its target.
void settle(Probe& p, StereoBlock& b, int32_t frames)
{
    for (int n = 0; n < 1000; ++n) {
        p.replacing(b, frames);
        const float t = p.isMuted() ? 0.0f : p.targetGain(0);
        // A snapped gain equals the target plus the small offset exactly, so equality is meant
        // here. Both outputs are compared with the target of output 0; callers must therefore give
        // the two the same target, or this never ends early.
        if (p.currentGain(0) == t + kDenormalOffset && p.currentGain(1) == t + kDenormalOffset)
            return;
    }
    FAIL() << "the gain never snapped";
}

} // namespace

TEST(Output, FadesInFromSilenceAfterReset)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    StereoBlock b(64);
    p.replacing(b, 64);
    EXPECT_EQ(b.left[0], 0.0f);
    const float k = kRampCoefficient;
    // Each sample uses the gain before it is stepped, so sample 0 is silent. With k = 0.0075,
    // sample 1 is 0.0075 and sample 2 about 0.01494.
    for (int j = 1; j < 64; ++j) // cur += (1 - cur) * k per sample
        EXPECT_NEAR(b.left[j], 1.0f - std::pow(1.0f - k, static_cast<float>(j)), 1e-5f) << j;
    settle(p, b, 64);
    p.replacing(b, 64);
    for (float v : b.left)
        ASSERT_EQ(v, 1.0f); // snapped to 1: the buffer is left as rendered
    // The reset takes the settled gain back to 0, so the next block starts its fade from silence
    // again.
    p.resetEngine(true);
    p.replacing(b, 64);
    EXPECT_EQ(b.left[0], 0.0f);
}

TEST(Output, MuteDecaysToExactZeros)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    StereoBlock b(64);
    settle(p, b, 64);
    p.setMute(true);
    int samplesAbove = 0;
    bool zeros = false;
    for (int n = 0; n < 40 && !zeros; ++n) {
        p.replacing(b, 64);
        // Counts the samples until the gain passes the snap level, which measures the length of
        // the fade. It works because the probe renders a constant 1, so each output sample equals
        // the gain.
        for (float v : b.left)
            samplesAbove += v >= kRampSnap;
        // Both outputs must be zero throughout the block. A gain left at the tiny offset would
        // still give non-zero samples and keep the loop going to its limit of 40 blocks.
        zeros = std::all_of(b.left.begin(), b.left.end(), [](float v) { return v == 0.0f; }) &&
                std::all_of(b.right.begin(), b.right.end(), [](float v) { return v == 0.0f; });
    }
    EXPECT_TRUE(zeros);
    EXPECT_LT(p.currentGain(0), kRampSnap);
    // 0.75 % of the distance per sample: ln(2^-14) / ln(1 - 0.0075) is about 1,289 samples.
    EXPECT_NEAR(samplesAbove, 1289, 2);
}

TEST(Output, RampKeepsItsTimeAtOtherRates)
{
    for (float rate : {22050.0f, 48000.0f, 96000.0f}) {
        TestHost host;
        Probe p;
        p.start(rate, 64);
        StereoBlock b(64);
        p.replacing(b, 64);
        // A higher rate needs a smaller step per sample: 0.0075 at 44,100 Hz becomes about 0.00345
        // at 96,000 Hz. Sample 1 shows the step directly because the gain starts at 0.
        const float k = kRampCoefficient * 44100.0f / rate;
        EXPECT_NEAR(b.left[1], k, 1e-7f) << rate;
    }
}

TEST(Output, SnappedGainsScaleOrAdd)
{
    // The base of 9 reveals a sample that replacing failed to overwrite. In the accumulating rows
    // the host's 0.25 stays and the scaled signal is added: 0.25 + 1 * 0.5 = 0.75.
    const struct {
        float target;
        bool accumulate;
        float base, expected;
    } cases[] = {
        {0.5f, false, 9.0f, 0.5f},  {1.0f, false, 9.0f, 1.0f}, {0.0f, false, 9.0f, 0.0f},
        {0.5f, true, 0.25f, 0.75f}, {1.0f, true, 0.25f, 1.25f}, {0.0f, true, 0.25f, 0.25f},
    };
    for (const auto& c : cases) {
        TestHost host;
        Probe p;
        p.start(44100.0f, 64);
        p.setTargetGain(0, c.target);
        p.setTargetGain(1, c.target);
        StereoBlock b(64);
        settle(p, b, 64);
        StereoBlock out(64, c.base);
        if (c.accumulate)
            p.accumulating(out, 64);
        else
            p.replacing(out, 64);
        for (float v : out.left)
            ASSERT_EQ(v, c.expected) << c.target << " " << c.accumulate;
    }
}

TEST(Output, MetersFollowTheOutput)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    p.level = 0.5f;
    StereoBlock b(64);
    settle(p, b, 64);
    // These 256 further samples let the meter catch up: it closes a tenth of the distance per
    // sample, so next to nothing of the gap remains.
    for (int n = 0; n < 4; ++n)
        p.replacing(b, 64);
    EXPECT_NEAR(p.meter(0), 0.5f, 1e-6f);
    p.level = 0.0f;
    p.replacing(b, 64);
    // After 64 silent samples 0.9^64, about 0.00118, of the reading is left, so the meter falls
    // from 0.5 to about 0.00059.
    EXPECT_NEAR(p.meter(0), 0.5f * std::pow(0.9f, 64.0f), 1e-6f);
}

// A probe whose two outputs differ sample by sample.
class Signals : public Probe {
public:
    static float at(int32_t channel, int64_t i)
    {
        // The second output is mostly 0.05 with a spike of -0.9 every seventh sample, so a meter
        // that ignored the sign or mixed up the outputs would show it.
        return channel == 0 ? 0.6f * std::sin(0.037f * static_cast<float>(i)) : (i % 7 == 3 ? -0.9f : 0.05f);
    }
    // Moves position on only after both outputs are filled, so they share the same sample numbers.
    // A test that reads position before a block can then recompute every input sample of that
    // block with at().
    void render(float** pair, int32_t frames) override
    {
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t j = 0; j < frames; ++j)
                pair[c][j] = at(c, position + j);
        position += frames;
    }
    int64_t position = 0;
};

// Settled gains and the meters, each output on its own: the bits of the per-sample forms
// (y = x * t or host + x * t; m += (|x| + 1e-18 - m) * 0.1 over what the meter sees).
TEST(Output, SettledGainsAndMetersGiveTheBitsOfTheSampleBySampleForms)
{
    for (const bool accumulate : {false, true}) {
        TestHost host;
        Signals p;
        p.start(44100.0f, 64);
        p.setTargetGain(0, 0.7f);
        p.setTargetGain(1, 0.7f);
        StereoBlock b(64);
        settle(p, b, 64);
        const float t = 0.7f + kDenormalOffset;
        // The lengths 37 and 3 are not multiples of four or eight, so leftover samples at the end
        // of a block are checked as well as full groups.
        for (const int32_t frames : {37, 64, 3}) {
            const int64_t first = p.position;
            // Meters carry over from block to block, so the comparison has to begin from their
            // values just before this one.
            float m[2] = {p.meter(0), p.meter(1)};
            StereoBlock out(frames, 0.25f);
            if (accumulate)
                p.accumulating(out, frames);
            else
                p.replacing(out, frames);
            const std::vector<float>* got[2] = {&out.left, &out.right};
            for (int32_t c = 0; c < 2; ++c) {
                for (int32_t j = 0; j < frames; ++j) {
                    const float x = Signals::at(c, first + j);
                    const float y = accumulate ? 0.25f + x * t : x * t;
                    ASSERT_EQ(std::bit_cast<uint32_t>((*got[c])[static_cast<size_t>(j)]), std::bit_cast<uint32_t>(y))
                        << accumulate << " " << frames << " " << c << " " << j;
                    // What the meter sees depends on the mode: the plug-in's own signal before the
                    // gain when accumulating, the finished output when replacing. The host's 0.25
                    // never enters it.
                    m[c] += (std::fabs(accumulate ? x : y) + kDenormalOffset - m[c]) * kMeterCoefficient;
                }
                EXPECT_EQ(std::bit_cast<uint32_t>(p.meter(c)), std::bit_cast<uint32_t>(m[c]))
                    << accumulate << " " << frames << " " << c;
            }
        }
    }
}

TEST(Output, MidiLampHoldsForATenthOfASecond)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    MidiList midi;
    midi.add(0, 0x9A, 60, 100);
    p.processEvents(midi.get());
    StereoBlock b(64);
    // 64 + 4,410 = 4,474 frames. After 69 blocks 4,416 have passed and the lamp is still lit;
    // after 70 it is 4,480 and the lamp goes dark. The remaining 30 blocks must report nothing
    // more.
    for (int n = 0; n < 100; ++n)
        p.replacing(b, 64);
    // Held for the block's 64 frames plus 4,410: lit at the end of blocks 1..69, dark once.
    ASSERT_EQ(p.lampLevels.size(), 70u);
    for (size_t n = 0; n < 69; ++n)
        EXPECT_EQ(p.lampLevels[n], 1.0f);
    EXPECT_EQ(p.lampLevels[69], 0.0f);
    for (const auto& lamp : p.lamps)
        EXPECT_EQ(lamp.a, 0);
}

TEST(Output, RefusedBlocksLeaveEverythingAsItWas)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    StereoBlock b(64);
    p.replacing(b, 64);
    // Taken after one normal block, so that the counters and the half-risen gain are not zero and
    // a change by the refused calls would be noticed.
    const size_t renders = p.renders.size(), ticks = p.ticks.size();
    const int32_t elapsed = p.elapsedSamples();
    const float gain = p.currentGain(0);
    p.suspend();
    p.lockAudio(); // suspended: returns at once, the gate stays closed
    // A refused block must still leave the host's buffer valid: accumulating adds nothing and
    // keeps 0.25, while replacing writes zeros, since the host expects its old contents to be
    // gone.
    StereoBlock accumulated(64, 0.25f);
    p.accumulating(accumulated, 64);
    for (float v : accumulated.left)
        ASSERT_EQ(v, 0.25f);
    StereoBlock replaced(64, 0.25f);
    p.replacing(replaced, 64);
    for (float v : replaced.right)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(p.renders.size(), renders);
    EXPECT_EQ(p.ticks.size(), ticks);
    EXPECT_EQ(p.elapsedSamples(), elapsed);
    EXPECT_EQ(p.currentGain(0), gain);
    p.unlockAudio();
    p.replacing(b, 64);
    EXPECT_GT(p.renders.size(), renders);
}

// Four stages y = x - lowpass(x), each (1 - a)(1 - z^-1) / (1 - (1 - a) z^-1): the step
// response is (1 - a)^4 times the impulse response of (1 - z^-1)^3 / (1 - p z^-1)^4.
TEST(Output, DcRemovalMatchesItsClosedFormStepResponse)
{
    for (float rate : {44100.0f, 48000.0f}) {
        TestHost host;
        Probe p;
        p.start(rate, 512);
        // The gain settles while the signal is silent. When the level then jumps to 1, the filter
        // receives a clean step and not a fade-in.
        p.level = 0.0f;
        StereoBlock b(512);
        settle(p, b, 512);
        p.level = 1.0f;
        p.dcOnPostRender = true;
        const int32_t total = static_cast<int32_t>(rate); // one second
        std::vector<float> y;
        // Whole blocks overshoot the second, for example 87 blocks or 44,544 samples at 44,100 Hz;
        // only the first total samples are compared.
        for (int32_t done = 0; done < total; done += 512) {
            p.replacing(b, 512);
            y.insert(y.end(), b.left.begin(), b.left.end());
        }
        const double a = std::sin(2.0 * M_PI * 5.0 / rate);
        const double q = 1.0 - a;
        const double c[4] = {1, -3, 3, -1};
        auto choose3 = [](double n) { return n * (n - 1) * (n - 2) / 6.0; };
        double peakError = 0;
        for (int32_t n = 0; n < total; ++n) {
            double expected = 0;
            // Terms that would reach before sample 0 are left out. For n = 0 only k = 0 remains:
            // choose3(3) is 1, so the expected value is q^4, about 0.99715 at 44,100 Hz.
            for (int k = 0; k < 4 && k <= n; ++k)
                expected += c[k] * choose3(n - k + 3) * std::pow(q, n - k);
            expected *= std::pow(q, 4);
            peakError = std::max(peakError, std::fabs(y[n] - expected));
        }
        EXPECT_LT(peakError, 2e-4) << rate;
        // The response undershoots below zero and settles back toward it.
        EXPECT_LT(*std::min_element(y.begin(), y.end()), -0.05f);
        EXPECT_LT(std::fabs(y.back()), 0.05f);
    }
}

// Block by block, each output keeping its own state, one output or the pair at a time: the
// bits of the stages run one sample at a time (b = x + 1e-18; per stage s += a (b - s),
// b = b - s + 1e-18).
TEST(Output, DcRemovalGivesTheBitsOfTheSampleBySampleStages)
{
    TestHost host;
    Probe p;
    p.start(48000.0f, 512);
    const float a = std::sin(2.0f * std::numbers::pi_v<float> * 5.0f / 48000.0f);
    // Kept over all blocks and over both ways of calling, so removeDc and removeDcStereo must
    // continue from the same state for each output.
    float state[2][4] = {};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Single samples, odd lengths and long runs follow one another, so an error in the state left
    // by a block shows up in the next.
    const int32_t blocks[] = {1, 2, 3, 5, 6, 7, 8, 13, 64, 511, 1, 4096, 6, 9};
    for (int32_t n : blocks)
        for (const bool pair : {false, true}) {
            std::vector<float> x[2], y[2];
            for (int32_t output = 0; output < 2; ++output) {
                x[output].resize(static_cast<size_t>(n));
                for (float& v : x[output])
                    v = 0.3f * static_cast<float>(output + 1) + unit(random) * (n > 500 ? 8.0f : 0.5f);
                y[output] = x[output];
            }
            float* buffers[2] = {y[0].data(), y[1].data()};
            if (pair)
                p.removeDcStereo(buffers, n);
            else
                for (int32_t output = 0; output < 2; ++output)
                    p.removeDc(buffers[output], n, output);
            for (int32_t output = 0; output < 2; ++output) {
                float* s = state[output];
                for (int32_t j = 0; j < n; ++j) {
                    float b = x[output][static_cast<size_t>(j)] + kDenormalOffset;
                    for (int stage = 0; stage < 4; ++stage) {
                        // The state moves first and the subtraction uses its new value; the other
                        // order would be a different filter.
                        s[stage] += a * (b - s[stage]);
                        b = b - s[stage] + kDenormalOffset;
                    }
                    ASSERT_EQ(std::bit_cast<uint32_t>(y[output][static_cast<size_t>(j)]), std::bit_cast<uint32_t>(b))
                        << "block of " << n << (pair ? ", pair" : ", alone") << ", output " << output << ", sample " << j;
                }
            }
        }
}

// A host that passes one buffer for both outputs gets output 0's pass and then output 1's.
TEST(Output, DcRemovalOfOneBufferForBothOutputsRunsThemInTurn)
{
    TestHost host;
    Probe alone, pair;
    alone.start(44100.0f, 512);
    pair.start(44100.0f, 512);
    for (int block = 0; block < 3; ++block) {
        std::vector<float> x(100);
        for (size_t j = 0; j < x.size(); ++j)
            x[j] = 0.5f + 0.01f * static_cast<float>((j * 37 + static_cast<size_t>(block)) % 11);
        std::vector<float> y = x;
        alone.removeDc(x.data(), 100, 0);
        alone.removeDc(x.data(), 100, 1);
        // Both pointers name the same memory, so output 1 has to work on what output 0 has
        // finished. Filtering the two side by side would read samples that are only partly done.
        float* both[2] = {y.data(), y.data()};
        pair.removeDcStereo(both, 100);
        for (size_t j = 0; j < x.size(); ++j)
            ASSERT_EQ(std::bit_cast<uint32_t>(y[j]), std::bit_cast<uint32_t>(x[j])) << block << " " << j;
    }
}

TEST(Output, FloatingPointStateIsSetForTheBlockAndRestoredExactly)
{
    const struct {
        uint32_t mxcsr;
        uint16_t x87;
    } cases[] = {
        {0x1F80, 0x037F}, // the usual defaults
        {0x9FC0, 0x027F}, // flush-to-zero and denormals-are-zero, 53-bit precision
        {0x1F80 | 0x6000, 0x0F7F}, // round toward zero in both
        {0x9FC0 | 0x0021, 0x037F}, // with pending exception flags
    };
    for (const auto& c : cases) {
        TestHost host;
        Probe p;
        p.start(44100.0f, 64);
        StereoBlock b(64);
        const uint32_t savedMxcsr = readMxcsr();
        const uint16_t savedX87 = readX87ControlWord();
        loadMxcsr(c.mxcsr);
        loadX87ControlWord(c.x87);
        p.replacing(b, 64);
        const uint32_t mxcsrAfter = readMxcsr();
        const uint16_t x87After = readX87ControlWord();
        // The test's own state returns before the first check, so that the test framework does not
        // run with the rounding or precision modes of the case.
        loadMxcsr(savedMxcsr);
        loadX87ControlWord(savedX87);
        EXPECT_EQ(mxcsrAfter, c.mxcsr) << std::hex << c.mxcsr;
        EXPECT_EQ(x87After, c.x87) << std::hex << c.x87;
        // The mask drops the six exception flags, which arithmetic may set at any time. What
        // remains means that all exceptions are masked, rounding is to nearest and neither
        // flush-to-zero nor denormals-are-zero is on, whatever the host had set.
        EXPECT_EQ(p.mxcsrInside & ~0x3Fu, 0x1F80u) << std::hex << p.mxcsrInside;
        // Keeps the exception masks, the precision and the rounding bits and ignores the others,
        // whose values don't matter to the test.
        EXPECT_EQ(p.x87Inside & 0xF3F, 0xC3F) << std::hex << p.x87Inside; // 24-bit, toward zero, masked
    }
}

TEST(Output, CpuLoadIsMeasured)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    StereoBlock b(64);
    EXPECT_EQ(p.cpuLoad(), 0.0);
    p.replacing(b, 64);
    // Real time varies between machines, so the test asks only that a block with frames gives a
    // load above 0.
    EXPECT_GT(p.cpuLoad(), 0.0);
    const double load = p.cpuLoad();
    p.replacing(b, 0); // a block of no frames leaves the load alone
    EXPECT_EQ(p.cpuLoad(), load);
}
