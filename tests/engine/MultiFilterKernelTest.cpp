/*
 * Checks the multi-stage filter at two levels. The kernels are called directly and compared, in
 * output and remaining state, with a plain reference that gets the same noise and the same moving
 * coefficients. The complete MultiFilter is then run through process, to see that a mono bus
 * equals the left side of a stereo one and that a fading tail reaches true zero. Audio is filtered
 * in place throughout, so inputs are copied or cleared where they are needed again.
 */
#include "engine/filters/MultiFilter.h"
#include "engine/filters/MultiFilterKernels.h"
#include "tests/engine/MultiFilterReference.h"
#include "tests/engine/TestNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvan {
namespace {

// The kernels run the transcription's operations in the same order, so without fused
// multiply-adds (which a compiler may form differently in each) the results are identical.
#if defined(__x86_64__) && !defined(__FMA__)
constexpr float kTolerance = 0.0f;
#else
constexpr float kTolerance = 1e-5f;
#endif

using enginetest::noise;

struct NamedKernel {
    const char* name;
    // Returns the kernel for a mode, or null where this implementation is not available; the test
    // asks for mode 0 to find out and then skips the whole set.
    MultiFilterKernel (*of)(int32_t mode);
};

// Blocks shorter than the chains' fill, odd lengths and full blocks, with the coefficients
// moving in every block; both lane implementations against the plain transcription.
TEST(MultiFilterKernels, EveryKernelMatchesThePlainTranscription)
{
    const NamedKernel kernels[] = {{"portable", &portableMultiFilterKernel}, {"sse2", &sse2MultiFilterKernel}};
    const int32_t blocks[] = {64, 1, 2, 3, 5, 64, 77, 130, 4, 64};
    int32_t total = 0;
    for (int32_t n : blocks)
        total += n;
    for (const NamedKernel& k : kernels) {
        if (!k.of(0))
            continue;
        for (int mode = 0; mode < MultiFilter::kModes; ++mode) {
            SCOPED_TRACE(std::string(k.name) + " mode " + std::to_string(mode));
            // This filter processes no audio; it only turns parameters into the coefficient
            // targets that both sides receive.
            MultiFilter coefficients;
            coefficients.setSampleRate(48000.0f);
            coefficients.setMode(mode);
            MultiFilter::Element e{};
            reference::MultiFilterChannel channels[2] = {};
            auto left = noise(total, 21), right = noise(total, 22);
            auto refLeft = left, refRight = right;
            int32_t at = 0;
            for (size_t b = 0; b < std::size(blocks); ++b) {
                const int32_t n = blocks[b];
                // Over the ten blocks the first parameter climbs from 0.25 to 0.88 and the third
                // from 0 to 0.9, while the second jumps between 1 and lower values, so the ramps
                // go both up and down.
                coefficients.setParameter(0, 0.25f + 0.07f * b);
                coefficients.setParameter(1, b % 3 ? 0.9f - 0.08f * b : 1.0f);
                coefficients.setParameter(2, 0.1f * b);
                const auto t = coefficients.targets(0);
                const float target[4] = {t.g, t.k, t.F, t.sat};
                float step[4][2];
                for (int q = 0; q < 4; ++q)
                    for (int c = 0; c < 2; ++c) {
                        // The first block starts at its target, giving a step of zero, which is
                        // what the reference does when told it is the first block.
                        if (b == 0)
                            e.coefficient[q][c] = target[q];
                        // The step is per sample, so a one-sample block covers the entire change
                        // at once.
                        step[q][c] = (target[q] - e.coefficient[q][c]) / static_cast<float>(n);
                    }
                k.of(mode)(e, step, left.data() + at, right.data() + at, n);
                // Repeated additions of a rounded step miss the target slightly. Setting the exact
                // value, as the reference does at its end, keeps both sides starting the next ramp
                // from the same number.
                for (int q = 0; q < 4; ++q)
                    for (int c = 0; c < 2; ++c)
                        e.coefficient[q][c] = target[q];
                reference::multiFilterChannel(channels[0], mode, {t.g, t.k, t.F, t.sat}, refLeft.data() + at, n, b == 0);
                reference::multiFilterChannel(channels[1], mode, {t.g, t.k, t.F, t.sat}, refRight.data() + at, n, b == 0);
                at += n;
            }
            for (int32_t i = 0; i < total; ++i) {
                ASSERT_NEAR(left[i], refLeft[i], kTolerance) << "sample " << i;
                ASSERT_NEAR(right[i], refRight[i], kTolerance) << "sample " << i;
            }
            // Equal output could hide a state that drifts, so the stored low (index 0) and band
            // (index 3) values are compared too, for just the stages this mode uses.
            for (int s = 0; s < MultiFilter::stagesOf(mode); ++s)
                for (int c = 0; c < 2; ++c) {
                    EXPECT_NEAR(e.state[s][0][c], channels[c].stage[s].low, kTolerance) << s;
                    EXPECT_NEAR(e.state[s][3][c], channels[c].stage[s].band, kTolerance) << s;
                }
        }
    }
}

// A mono bus runs in pieces through a scratch channel; the ramp must run on across them.
TEST(MultiFilter, MonoBusFollowsTheStereoLeftChannel)
{
    // These modes have one, two and four stages.
    for (int mode : {0, 4, 5}) {
        MultiFilter stereo, mono;
        const auto input = noise(2 * 600, 5);
        auto left = input, right = noise(input.size(), 6), single = input;
        for (MultiFilter* f : {&stereo, &mono}) {
            f->setSampleRate(44100.0f);
            f->setMode(mode);
        }
        for (int block = 0; block < 2; ++block) {
            for (MultiFilter* f : {&stereo, &mono}) {
                // The parameters change between the two blocks, so the second one ramps over all
                // 600 samples; a ramp restarted in each piece of the mono run would give different
                // samples.
                f->setParameter(0, block ? 0.8f : 0.3f);
                f->setParameter(1, 0.7f);
                f->setParameter(2, 0.5f);
            }
            float* both[2] = {left.data() + 600 * block, right.data() + 600 * block};
            // A null second pointer marks the bus as mono.
            float* one[2] = {single.data() + 600 * block, nullptr};
            stereo.process(both, both, 600, 0);
            mono.process(one, one, 600, 0);
        }
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ(single[i], left[i]) << "mode " << mode << " sample " << i;
    }
}

// Silence after a sound: the decaying states end in zeros and never sit in the denormal
// range, where every operation on them is many times slower.
TEST(MultiFilter, DecayingTailEndsInZerosNotDenormals)
{
    // Covers each of the four outputs, and one, two and four stages.
    for (int mode : {0, 1, 2, 4, 5, 8, 11})
        for (float cut : {0.2f, 0.9f})
            for (float res : {0.0f, 0.6f}) {
                MultiFilter f;
                f.setSampleRate(44100.0f);
                f.setMode(mode);
                f.setParameter(0, cut);
                f.setParameter(1, res);
                f.setParameter(2, 0.3f);
                std::vector<float> left(64, 0.0f), right(64, 0.0f);
                float* bus[2] = {left.data(), right.data()};
                // The impulses start at different samples, so the two channels decay out of step
                // and one channel's state cannot stand in for the other's.
                left[0] = right[3] = 1.0f;
                bool zero = false;
                // The limit is 1500 * 64 = 96,000 samples, a little over two seconds at this rate;
                // the loop ends earlier once all states are zero.
                for (int block = 0; block < 1500 && !zero; ++block) {
                    f.process(bus, bus, 64, 0);
                    // The output was written over the input, so it must be cleared or it would
                    // feed the filter again.
                    std::fill(left.begin(), left.end(), 0.0f);
                    std::fill(right.begin(), right.end(), 0.0f);
                    zero = true;
                    for (const auto& stage : f.element(0).state)
                        for (const auto& value : stage)
                            for (float x : value) {
                                ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL)
                                    << "mode " << mode << " cut " << cut << " res " << res << " block " << block;
                                zero = zero && x == 0.0f;
                            }
                }
                EXPECT_TRUE(zero) << "mode " << mode << " cut " << cut << " res " << res;
                // A voice whose states are all zero counts as finished.
                EXPECT_FALSE(f.isVoiceActive(0));
            }
}

} // namespace
} // namespace orvan
