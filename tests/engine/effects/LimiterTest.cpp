/*
 * Checks the limiter against a plain per-sample model and against properties its output must keep:
 * exact delay at unity gain, a hard ceiling, recovery and reset. The model and the limiter get the
 * same input, and their outputs are compared bit by bit. The other tests send whole signals
 * through a helper that splits them into blocks. Limiter state carries over from block to block
 * and from one helper call to the next, until reset.
 */
#include "engine/effects/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace orvan {
namespace {

struct Output {
    std::vector<float> left, right;
};

// Outputs start at -9, so samples that process doesn't write stay recognisable. Both inputs must
// have the same length. The const_cast is there because process takes non-const pointers; the
// output goes to separate buffers.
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

// The per-sample form of the limiter, one sample at a time.
struct SampleLimiter {
    // attack and release are per-sample factors, not parameter values: 0 makes the envelope jump
    // to the peak at once, and values near 1 make it follow slowly.
    float ceiling, attack, release;
    int32_t lookAhead;
    int32_t counter = 0, write = 0;
    float peak, envelope;
    std::vector<float> ring[2] = {std::vector<float>(Limiter::kRingSize), std::vector<float>(Limiter::kRingSize)};

    SampleLimiter(float c, float a, float r, int32_t look)
        : ceiling(c), attack(a), release(r), lookAhead(look), peak(c), envelope(c) {}

    void process(float* outL, float* outR, const float* inL, const float* inR, int32_t n)
    {
        constexpr int32_t kMask = Limiter::kRingSize - 1;
        for (int32_t i = 0; i < n; ++i) {
            const float l = inL[i], r = inR ? inR[i] : 0.0f;
            // The level never falls below the ceiling, so a quiet signal keeps peak and envelope
            // at the ceiling and the gain at exactly 1.
            const float level = std::max({std::fabs(l), std::fabs(r), ceiling});
            // A higher level replaces the peak at once; a lower one must wait until lookAhead
            // samples have been counted since the last update. With a look-ahead of 0 the peak
            // follows the level at every sample.
            if (++counter >= lookAhead || level > peak) {
                peak = level;
                counter = 0;
            }
            // The envelope covers part of the distance to the peak: from 1 towards 4 with a factor
            // of 0.5 it reaches 2.5.
            envelope = peak + (envelope - peak) * (envelope < peak ? attack : release);
            // The mask needs a power-of-two ring size. With 1024 slots, a look-ahead of 1323 reads
            // 299 samples back.
            const int32_t read = (write + Limiter::kRingSize - lookAhead % Limiter::kRingSize) & kMask;
            // The read comes before the write. With a look-ahead of 0 both use the same slot, so
            // this order yields the sample from a full ring ago instead of the current one.
            const float dl = ring[0][read], dr = ring[1][read];
            ring[0][write] = l;
            ring[1][write] = r;
            write = (write + 1) & kMask;
            // Including the delayed samples keeps gain x sample within the ceiling even while the
            // envelope is still rising. The clamp below takes off any rounding excess, and the
            // zero test avoids 0 / 0 when ceiling and signal are both 0.
            const float bound = std::max({envelope, std::fabs(dl), std::fabs(dr)});
            const float gain = bound > 0.0f ? ceiling / bound : 0.0f;
            outL[i] = std::clamp(gain * dl, -ceiling, ceiling);
            if (outR)
                outR[i] = std::clamp(gain * dr, -ceiling, ceiling);
        }
    }
};

// Chunked, in place or not, stereo or mono, any block size and look-ahead, loud passages and
// quiet ones that settle at the ceiling: the same bits as the per-sample form.
TEST(Limiter, BlocksGiveTheBitsOfThePerSampleForm)
{
    struct Setting {
        float ceiling, attack, release;
    };
    const Setting settings[] = {
        {0.9f, 0.01f, 0.01f}, // 44 samples ahead
        {0.5f, 0.0f, 0.2f},   // a full ring behind
        {0.8f, 0.3f, 0.05f},  // 1323: wraps to 299
        {0.7f, 0.0581f, 0.0f}, // 256, one chunk
        {0.0f, 0.01f, 0.01f}, // silence
    };
    // Sizes just below, at and above 256 test the chunk boundary; 1 and the odd sizes move it
    // around within the signal.
    const int32_t blocks[] = {1, 3, 7, 255, 256, 257, 1000, 4096};
    constexpr int32_t kFrames = 9000;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> l(kFrames), r(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
        // Every third stretch of 700 samples is loud, first 700 to 1399, so the envelope both
        // rises and settles again. The right channel adds a lone spike of -20 every 1311 samples.
        const float loud = (i / 700) % 3 == 1 ? 4.0f : 0.3f;
        l[i] = loud * unit(random);
        r[i] = i % 1311 == 5 ? -20.0f : 0.5f * loud * unit(random);
    }
    for (const Setting& s : settings)
        for (int32_t block : blocks)
            for (int form = 0; form < 3; ++form) { // separate, in place, mono
                const bool inPlace = form == 1, mono = form == 2;
                Limiter lim;
                lim.setSampleRate(44100.0f);
                lim.setParameter(Limiter::kCeiling, s.ceiling);
                lim.setParameter(Limiter::kAttack, s.attack);
                lim.setParameter(Limiter::kRelease, s.release);
                // The model starts with peak and envelope at its ceiling, so the limiter is reset
                // after its parameters are set, to start from the same point.
                lim.reset();
                auto coefficient = [](float v) { // a time constant of 100 v ms at 44.1 kHz
                    const float samples = 100.0f * v * 44100.0f * 0.001f;
                    return samples > 0.0f ? std::exp(-1.0f / samples) : 0.0f;
                };
                // The look-ahead is taken from the limiter itself, so this test doesn't check its
                // value; the delay test further down does.
                SampleLimiter ref(s.ceiling, coefficient(s.attack), coefficient(s.release), lim.lookAhead());
                // The in-place form overwrites bufL and bufR, so they are copies for each run,
                // while the model reads the untouched originals.
                std::vector<float> bufL = l, bufR = r, outL(kFrames, -9.0f), outR(kFrames, -9.0f);
                std::vector<float> refL(kFrames, -9.0f), refR(kFrames, -9.0f);
                for (int32_t at = 0; at < kFrames; at += block) {
                    // True for exactly one block, the first that starts at or after frame 4500:
                    // frame 5000 for blocks of 1000, 8192 for blocks of 4096. Rings, peak and
                    // envelope are kept across the change.
                    if (at >= kFrames / 2 && at - block < kFrames / 2) { // a new look-ahead mid-run
                        lim.setParameter(Limiter::kAttack, 0.003f);
                        ref.attack = coefficient(0.003f);
                        ref.lookAhead = lim.lookAhead();
                    }
                    const int32_t n = std::min(block, kFrames - at);
                    float* in[2] = {bufL.data() + at, mono ? nullptr : bufR.data() + at};
                    // In the mono form the right output is a real buffer although the right input
                    // is null; it must stay at -9, which the last assertion checks.
                    float* out[2] = {inPlace ? in[0] : outL.data() + at, inPlace ? in[1] : outR.data() + at};
                    lim.process(out, in, n, 0);
                    ref.process(refL.data() + at, mono ? nullptr : refR.data() + at, l.data() + at,
                                mono ? nullptr : r.data() + at, n);
                }
                const std::vector<float>& gotL = inPlace ? bufL : outL;
                const std::vector<float>& gotR = inPlace ? bufR : outR;
                for (int32_t i = 0; i < kFrames; ++i) {
                    // Comparing bits also tells -0 from +0, which matters in the runs with ceiling
                    // 0, where each sample is multiplied by a gain of 0.
                    ASSERT_EQ(std::bit_cast<uint32_t>(gotL[i]), std::bit_cast<uint32_t>(refL[i]))
                        << "attack " << s.attack << " block " << block << " form " << form << " at " << i;
                    ASSERT_EQ(std::bit_cast<uint32_t>(gotR[i]), std::bit_cast<uint32_t>(mono ? -9.0f : refR[i]))
                        << "attack " << s.attack << " block " << block << " form " << form << " at " << i;
                }
            }
}

TEST(Limiter, InactiveUntilTheSampleRateArrives)
{
    Limiter lim;
    EXPECT_STREQ(lim.name(), "limiter");
    EXPECT_FALSE(lim.isActive());
    std::vector<float> x(64, 0.5f);
    const Output out = limit(lim, x, x);
    // Without a sample rate, process must leave the output alone, so the -9 fill is still there.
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
    // The attack parameter counts in units of 100 ms: 0.02 is 2 ms, or 192 samples at 96 kHz, and
    // 0.3 is 30 ms, or 1323 samples at 44.1 kHz, which the ring turns into 1323 - 1024 = 299.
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
            // Both peaks lie below the default ceiling of 0.9, so the gain is exactly 1 and the
            // delayed samples can be compared for equality.
            l[i] = 0.85f * std::sin(0.013f * static_cast<float>(i));
            r[i] = -0.5f * std::sin(0.029f * static_cast<float>(i));
        }
        const Output out = limit(lim, l, r);
        for (int i = 0; i < 4000; ++i) {
            // Until the delay has passed, the output comes from ring slots that are still zero.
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
            // Seeding again for each source gives every setting the same noise.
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
            // Blocks of 257 frames are one longer than a 256-frame chunk, so a full block can't be
            // handled as a single chunk.
            const Output out = limit(lim, l, r, 257);
            float peak = 0.0f;
            for (int i = 0; i < kFrames; ++i) {
                // There is no tolerance here, and a NaN would fail as well because its comparison
                // is false.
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
    // 100 samples at 5.0 stand in a steady 0.5. The checks add the look-ahead to the input
    // position: 1050 is inside the burst, 1110 is ten samples past its end.
    std::fill(l.begin() + 1000, l.begin() + 1100, 5.0f);
    const Output out = limit(lim, l, r);
    const int delay = lim.lookAhead();
    EXPECT_LT(out.left[1050 + delay], 0.9f + 1e-6f);
    // 0.45 is 0.5 x 0.9, so this requires a gain below 0.9.
    EXPECT_LT(out.left[1110 + delay], 0.45f); // just after the burst the gain is still down
    EXPECT_NEAR(out.left[2000 + delay], 0.5f, 1e-4f); // 1 ms release: long recovered

    const std::vector<float> spike(64, 3.0f);
    // Leaves loud samples in the rings and a raised envelope for reset to clear.
    limit(lim, spike, spike);
    lim.reset(); // rings, peak and envelope start over
    const Output after = limit(lim, std::vector<float>(200, 0.3f), std::vector<float>(200, 0.3f));
    // With cleared rings the first 44 outputs are 0; without the reset, samples of the spike would
    // come out here.
    EXPECT_EQ(after.left[10], 0.0f);
    // Exact equality shows that the gain is back at 1, not merely near it.
    EXPECT_EQ(after.left[delay + 5], 0.3f);
}

TEST(Limiter, ZeroOrInvalidCeilingSilencesWithoutNaN)
{
    // Zero, negative and NaN ceilings must all give plain zeros from a steady 0.5 input; a NaN in
    // the output would fail the equality.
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
