// The room's stages that run channels, combs or samples side by side in vector lanes give the
// bits of their one-at-a-time forms, with the eight-lane forms on and off.

#include "engine/core/CpuLanes.h"
#include "engine/reverb/CrossfadeBiquad.h"
#include "engine/reverb/ModulatedDelay.h"
#include "engine/reverb/ReverbEngine.h"
#include "engine/reverb/ReverbEngineFactory.h"
#include "engine/reverb/RuntimeRandom.h"
#include "engine/reverb/SampleRateConverter.h"
#include "engine/reverb/SineLfo.h"
#include "engine/reverb/TapComb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace orvan {
namespace {

// Compares the stored bytes, so 0.0 and -0.0 count as different and two NaNs with the same bits as
// equal, unlike with ==. The size test comes first to keep memcmp within both vectors, and the
// empty test keeps it from being given a null pointer.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0);
}

// Noise in -1 .. 1 from the runtime generator.
void fillNoise(RuntimeRandom& random, float* to, size_t n)
{
    // The cast comes first so that the division is done in float. The generator is passed by
    // reference and moves on, so successive fills differ, while an equal seed repeats the whole
    // series.
    for (size_t i = 0; i < n; ++i)
        to[i] = static_cast<float>(random.next()) / RuntimeRandom::kMax * 2.0f - 1.0f;
}

// Block lengths that start and end chunks anywhere against the lane widths.
constexpr int32_t kBlocks[] = {1, 3, 8, 9, 64, 5, 300, 7, 33, 4, 17, 250};

// The lane setting outlives a test, so TearDown puts it back to allowed for whatever runs next.
class LanesOnAndOff : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { setAvx2LanesAllowed(GetParam()); }
    void TearDown() override { setAvx2LanesAllowed(true); }
};

// A bank of combs over two shared rings, set up like the engine's but with lengths down to the
// shortest, so chunks end at comb and tap wraps all the time.
struct CombBank {
    // Each comb gets 500 samples of memory, as much as the longest length in the table below.
    static constexpr int32_t kCapacity = 500;
    static constexpr int32_t kRing = 700;
    std::vector<float> memory;
    // Two rings lie end to end, the first for even combs and the second for odd ones.
    std::vector<float> rings = std::vector<float>(2 * kRing, 0.0f);
    // The combs are given raw pointers into memory and rings, so neither vector may reallocate
    // once the constructor has run.
    std::vector<TapComb> combs;

    CombBank(int32_t count, bool oneWithoutRing) : memory(static_cast<size_t>(count) * kCapacity), combs(static_cast<size_t>(count))
    {
        static constexpr int32_t kLengths[] = {10, 13, 477, 31, 500, 11, 256, 97, 12, 333, 64};
        for (int32_t i = 0; i < count; ++i) {
            TapComb& c = combs[static_cast<size_t>(i)];
            c.attachBuffer(memory.data() + static_cast<size_t>(i) * kCapacity, kCapacity);
            c.setRing(rings.data() + (i % 2) * kRing, kRing);
            // The table has 11 entries, so the largest bank of 11 combs uses each length once.
            c.setLength(kLengths[i % std::size(kLengths)]);
            c.setDecay(0.1f + 0.05f * static_cast<float>(i), 0.9995 - 0.0001 * i);
            // For comb 10 these are 370 and 89; up to 11 combs, both offsets stay inside the
            // 700-sample ring.
            c.setTapOffset(37 * i, 699 - 61 * i);
            // Levels cycle through 0, 0.25 and 0.5, so combs with silent taps sit among sounding
            // ones.
            c.setTapLevel(0.25f * static_cast<float>(i % 3));
            c.setShape(0.4f, 300);
        }
        // Done after the loop, which gives each comb a ring. The middle comb loses it, so a bank
        // of 11 has ringless comb 5 between ordinary ones, and a bank of 1 has no ring at all.
        if (oneWithoutRing)
            combs[static_cast<size_t>(count / 2)].setRing(nullptr, 0);
    }
};

TEST_P(LanesOnAndOff, CombBankMatchesOneCombAtATime)
{
    // Counts from 1 to 11 fall below, on and past the lane widths of four and eight, so full
    // groups and leftovers both occur.
    for (int32_t count = 1; count <= 11; ++count)
        for (bool oneWithoutRing : {false, true}) {
            CombBank bank(count, oneWithoutRing), single(count, oneWithoutRing);
            RuntimeRandom random(static_cast<uint32_t>(count));
            std::vector<float> sumsBank(2 * 300), sumsSingle(2 * 300);
            // The block lengths add up to 701 frames, so four rounds take even the 500-sample comb
            // around its buffer several times.
            for (int32_t round = 0; round < 4; ++round)
                for (int32_t frames : kBlocks) {
                    fillNoise(random, bank.rings.data(), bank.rings.size());
                    // The sizes are equal, so the assignment reuses the existing storage and the
                    // ring pointers held by these combs stay valid.
                    single.rings = bank.rings;
                    // Noise in the accumulators makes a lost or overwritten sum visible, and gives
                    // each addition something to round against.
                    fillNoise(random, sumsBank.data(), sumsBank.size());
                    sumsSingle = sumsBank;
                    // Combs alternate between two accumulators, as the engine's channels do.
                    std::vector<float*> toBank, toSingle;
                    for (int32_t i = 0; i < count; ++i) {
                        toBank.push_back(sumsBank.data() + (i % 2) * 300);
                        toSingle.push_back(sumsSingle.data() + (i % 2) * 300);
                    }
                    TapComb::processBank(bank.combs.data(), toBank.data(), count, frames);
                    // Float addition depends on order. The combs add in index order here, so
                    // processBank has to add to each accumulator in that order to give the same
                    // bits.
                    for (int32_t i = 0; i < count; ++i)
                        single.combs[static_cast<size_t>(i)].process(toSingle[static_cast<size_t>(i)], frames);
                    ASSERT_TRUE(sameBits(sumsBank, sumsSingle)) << count << " combs, block " << frames;
                }
            // The sums could agree while the stored feedback differs, so the comb memory is
            // compared too.
            EXPECT_TRUE(sameBits(bank.memory, single.memory)) << count << " combs";
        }
}

// The modulated delay's one-sample update, with oscillators of its own set up alike.
struct OneSampleDelay {
    // The line runs from index 1 to kLength. Index 0 repeats the last sample, so that a tap at
    // index 1 can read its neighbour below without wrapping.
    static constexpr int32_t kLength = ModulatedDelay::kLineLength;
    std::vector<float> a = std::vector<float>(kLength + 1, 0.0f), b = a;
    int32_t wA = 1, wB = 1, dA, dB;
    // The modulation offsets start at 0 and change only after a sample is done, so the first
    // sample is read unmodulated.
    float mA = 0.0f, mB = 0.0f, zA = 0.0f, zB = 0.0f, k1, k2, gA, gB, hA, hB;
    SineLfo lfoA, lfoB;

    // Delays, gains, depths and periods are read once from the ModulatedDelay, so it must be fully
    // set up first. Taking its own values brings in whatever rounding its setters do. The depths
    // are halved because the oscillator's -1 .. 1 is shifted to 0 .. 2 before scaling.
    OneSampleDelay(const ModulatedDelay& d, float damping)
        : dA(d.delayA()), dB(d.delayB()), k1(1.0f - damping), k2(damping * 0.6f), gA(d.gainA()), gB(d.gainB()),
          hA(static_cast<float>(d.depthA()) * 0.5f), hB(static_cast<float>(d.depthB()) * 0.5f),
          lfoA(d.sampleRate(), static_cast<double>(d.sampleRate()) / d.periodA(), 0.0),
          lfoB(d.sampleRate(), static_cast<double>(d.sampleRate()) / d.periodB(), 0.0)
    {
    }

    // Reads m samples behind w, between two neighbours. With w = 100 and m = 2.25, p is 97.75 and
    // r is 97, so the result lies three quarters of the way from line[96] to line[97].
    float tap(const std::vector<float>& line, int32_t w, float m) const
    {
        float p = static_cast<float>(w) - m;
        if (p < 1.0f)
            p += static_cast<float>(kLength);
        // A p just under 1 can round up to kLength + 1 when the length is added in float. The
        // clamp keeps r within the line, and the fraction then comes out as 1.
        const int32_t r = std::clamp(static_cast<int32_t>(p), 1, kLength);
        return line[r - 1] + (p - static_cast<float>(r)) * (line[r] - line[r - 1]);
    }

    void process(float* ioA, float* ioB, int32_t frames)
    {
        // The feedback heads run dA and dB ahead of the write heads, so what is stored there is
        // met again that many samples later.
        int32_t fA = wA + dA, fB = wB + dB;
        fA -= fA > kLength ? kLength : 0;
        fB -= fB > kLength ? kLength : 0;
        for (int32_t i = 0; i < frames; ++i) {
            // The tap is read before the input goes in, so with no modulation this sample's input
            // cannot reach its own output.
            const float tapA = tap(a, wA, mA);
            // Added, not assigned: the cell already holds the feedback stored there earlier.
            a[wA] += ioA[i];
            zA = tapA * k1 + zA * k2;
            const float backA = zA * gA;
            const float tapB = tap(b, wB, mB);
            b[wB] += ioB[i];
            zB = tapB * k1 + zB * k2;
            const float backB = zB * gB;
            fA = fA > kLength ? 1 : fA;
            fB = fB > kLength ? 1 : fB;
            // Feedback crosses over with its sign turned, from B into A and from A into B. It is
            // assigned, which also wipes what the cell held from the last lap. Both values are
            // worked out before either is stored, so neither line sees the other's new feedback.
            a[fA++] = -backB;
            b[fB++] = -backA;
            // The copy to index 0 waits until the head leaves the end of the line, when the last
            // cell has received its input.
            if (++wA > kLength) {
                a[0] = a[kLength];
                wA = 1;
            }
            if (++wB > kLength) {
                b[0] = b[kLength];
                wB = 1;
            }
            // The buffers are input and output at once, so they may be overwritten only after both
            // inputs have been used.
            ioA[i] = tapA;
            ioB[i] = tapB;
            // The clamp holds the offset within 0 and the full depth, even if the oscillator
            // strays slightly past -1 or 1.
            mA = std::clamp(static_cast<float>(lfoA.step() + 1.0) * hA, 0.0f, 2.0f * hA);
            mB = std::clamp(static_cast<float>(lfoB.step() + 1.0) * hB, 0.0f, 2.0f * hB);
        }
    }
};

TEST_P(LanesOnAndOff, ModulatedDelayMatchesTheOneSampleUpdateAcrossTheLineWrap)
{
    const struct {
        float rate, msA, msB, rateA, rateB, depthA, depthB, damping;
    } cases[] = {
        {44100.0f, 200.0f, 300.0f, 0.2f, 0.3f, 0.25f, 0.18f, 0.3f}, // the late feeder's kind of setting
        {22050.0f, 1.0f, 0.0f, 1.0f, 0.9f, 0.02f, 0.01f, 0.0f},     // feedback written just ahead of the taps
        {48000.0f, 700.0f, 650.0f, 0.0f, 0.05f, 0.0f, 1.0f, 0.9f},  // no depth on A, the deepest on B
    };
    for (const auto& c : cases) {
        ModulatedDelay d;
        d.setSampleRate(c.rate);
        d.setDelays(c.msA, c.msB);
        d.setModRates(c.rateA, c.rateB);
        d.setModDepths(c.depthA, c.depthB);
        d.setFeedback(c.damping, 0.99995);
        // Built only after all the setters, since its constructor reads the finished settings.
        OneSampleDelay reference(d, c.damping);
        RuntimeRandom random(7);
        std::vector<float> a, b, ra, rb;
        size_t done = 0;
        for (size_t k = 0; done < 80000; ++k) {
            const int32_t frames = kBlocks[k % std::size(kBlocks)];
            a.resize(static_cast<size_t>(frames));
            b.resize(a.size());
            fillNoise(random, a.data(), a.size());
            fillNoise(random, b.data(), b.size());
            // Copied before processing, because the delay works in place and overwrites its input.
            ra = a;
            rb = b;
            d.process(a.data(), b.data(), a.data(), b.data(), frames);
            reference.process(ra.data(), rb.data(), frames);
            ASSERT_TRUE(sameBits(a, ra) && sameBits(b, rb)) << "rate " << c.rate << " at sample " << done;
            done += a.size();
        }
    }
}

TEST_P(LanesOnAndOff, BiquadPairMatchesEachFilterAlone)
{
    CrossfadeBiquad pair[2], single[2];
    for (CrossfadeBiquad* set : {pair, single}) {
        // Different rates for the two filters, so a pair that used one filter's settings for both
        // would be caught.
        set[0].setSampleRate(22050.0f);
        set[1].setSampleRate(48000.0f);
    }
    RuntimeRandom random(3);
    std::vector<float> inA(300), inB(300), outA(300), outB(300), soloA(300), soloB(300);
    for (int32_t round = 0; round < 3; ++round)
        for (int32_t frames : kBlocks) {
            // A redesign of one filter or both makes the next block crossfade.
            if (frames == 9 || frames == 250)
                for (CrossfadeBiquad* set : {pair, single})
                    set[0].designLowpass(3000.0f + 1000.0f * static_cast<float>(round), 2.5f);
            // Blocks of 9 redesign only the first filter and blocks of 250 both, so a fading
            // filter runs beside a steady one as well as beside another fading one.
            if (frames == 250)
                for (CrossfadeBiquad* set : {pair, single})
                    set[1].designHighpass(80.0f * static_cast<float>(round + 1), 0.8f);
            fillNoise(random, inA.data(), inA.size());
            fillNoise(random, inB.data(), inB.size());
            CrossfadeBiquad::processPair(pair[0], pair[1], inA.data(), inB.data(), outA.data(), outB.data(), frames);
            single[0].process(inA.data(), soloA.data(), frames);
            single[1].process(inB.data(), soloB.data(), frames);
            // The full 300 samples are compared, not just the frames processed, so a write past
            // the end of the block shows as well.
            ASSERT_TRUE(sameBits(outA, soloA) && sameBits(outB, soloB)) << "block " << frames;
        }
    // In place, as the engine runs its cut filters.
    fillNoise(random, inA.data(), inA.size());
    fillNoise(random, inB.data(), inB.size());
    soloA = inA;
    soloB = inB;
    CrossfadeBiquad::processPair(pair[0], pair[1], inA.data(), inB.data(), inA.data(), inB.data(), 300);
    single[0].process(soloA.data(), soloA.data(), 300);
    single[1].process(soloB.data(), soloB.data(), 300);
    EXPECT_TRUE(sameBits(inA, soloA) && sameBits(inB, soloB));
}

// Catmull-Rom over the history of every source sample so far, at the converter's positions.
struct OneSampleConverter {
    CrossfadeBiquad filter;
    std::vector<float> history = std::vector<float>(SampleRateConverter::kKept, 0.0f);
    // Positions count from the start of the kept samples, not from the new block.
    double step, position = SampleRateConverter::kStartPosition;
    bool filters;

    // The low-pass runs only going down. It works at the higher rate and cuts at half the lower
    // one: from 44100 to 22050 Hz, at 11025 Hz.
    OneSampleConverter(float from, float to) : step(static_cast<double>(from) / to), filters(from > to)
    {
        filter.setSampleRate(std::max(from, to));
        filter.designLowpass(std::min(from, to) * 0.5f, 0.8f);
    }

    std::vector<float> convert(const std::vector<float>& source)
    {
        const int32_t n = static_cast<int32_t>(source.size());
        // Each block starts with the last kKept samples of the one before, already filtered, so
        // the interpolation can reach back over the boundary without filtering them twice.
        std::vector<float> h(history.end() - SampleRateConverter::kKept, history.end());
        h.resize(h.size() + source.size());
        if (filters)
            filter.process(source.data(), h.data() + SampleRateConverter::kKept, n);
        else
            std::copy(source.begin(), source.end(), h.begin() + SampleRateConverter::kKept);
        // Counts the positions up to n + 1. With 256 samples, step 2 and position 2, it is 255 / 2
        // + 1 = 128.5, cut to 128, and the last position is 256. A one-sample block going down can
        // give 0 outputs.
        const int32_t count = static_cast<int32_t>((n + 1 - position) / step + 1.0);
        std::vector<float> out;
        double p = position;
        // p moves on by repeated addition, while the position for the next block comes from one
        // multiplication. The two round differently, and as the test compares bits, neither can be
        // swapped for the other.
        for (int32_t k = 0; k < count; ++k, p += step) {
            const int32_t i = static_cast<int32_t>(p);
            const float f = static_cast<float>(p - i);
            const float ym = h[i - 1], y0 = h[i], y1 = h[i + 1], y2 = h[i + 2];
            // At f = 0 this gives y0, and as f nears 1 it approaches y1, so the curve passes
            // through the source samples. Regrouping the terms could change the rounding and with
            // it the bits.
            out.push_back(y0 + f * (y1 - ym) * 0.5f + f * f * (ym - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) +
                          f * f * f * (3.0f * (y0 - y1) + y2 - ym) * 0.5f);
        }
        // Taking off n turns the position into one relative to the next block's kept samples. In
        // the example above, 2 + 128 * 2 - 256 gives 2 again.
        position = position + count * step - n;
        history = h;
        return out;
    }
};

TEST_P(LanesOnAndOff, ConverterInterpolatesAsTheOneSampleLoop)
{
    const struct {
        float from, to;
    } cases[] = {{44100.0f, 22050.0f}, {48000.0f, 22050.0f}, {22050.0f, 48000.0f}, {96000.0f, 44100.0f}};
    for (const auto& c : cases) {
        // The pair's first channel is held against the reference and its second against a single
        // converter, so the two comparisons cover both channels.
        SampleRateConverter pair[2], single;
        for (SampleRateConverter* s : {&pair[0], &pair[1], &single}) {
            s->setSourceRate(c.from);
            s->setTargetRate(c.to);
            // Room for the largest case: 300 samples from 22050 to 48000 Hz make about 653.
            ASSERT_TRUE(s->allocate(300, 700));
            s->enable();
        }
        OneSampleConverter reference(c.from, c.to);
        RuntimeRandom random(5);
        std::vector<float> a(300), b(300), outA(700), outB(700), outSingle(700);
        for (int32_t round = 0; round < 3; ++round)
            for (int32_t frames : kBlocks) {
                a.resize(static_cast<size_t>(frames));
                b.resize(a.size());
                fillNoise(random, a.data(), a.size());
                fillNoise(random, b.data(), b.size());
                const int32_t n = SampleRateConverter::convertPair(pair[0], pair[1], a.data(), b.data(), outA.data(),
                                                                   outB.data(), frames);
                const int32_t m = single.convert(b.data(), outSingle.data(), frames);
                const std::vector<float> expected = reference.convert(a);
                // The counts must agree before the comparisons below, which use n to cut the
                // outputs to length.
                ASSERT_EQ(n, static_cast<int32_t>(expected.size()));
                ASSERT_EQ(m, n);
                EXPECT_TRUE(sameBits(std::vector<float>(outA.begin(), outA.begin() + n), expected))
                    << c.from << " to " << c.to << ", block " << frames;
                EXPECT_TRUE(sameBits(std::vector<float>(outB.begin(), outB.begin() + n),
                                     std::vector<float>(outSingle.begin(), outSingle.begin() + n)));
            }
    }
}

TEST_P(LanesOnAndOff, ConverterPairAddsAsEachConverterAlone)
{
    for (float to : {44100.0f, 48000.0f, 96000.0f}) {
        SampleRateConverter pair[2], single[2];
        for (SampleRateConverter* s : {&pair[0], &pair[1], &single[0], &single[1]}) {
            s->setSourceRate(22050.0f);
            s->setTargetRate(to);
            ASSERT_TRUE(s->allocate(300, 1400));
            s->enable();
        }
        RuntimeRandom random(9);
        std::vector<float> a(300), b(300), outPair(2 * 1400), outSingle(2 * 1400);
        for (int32_t round = 0; round < 3; ++round)
            for (int32_t frames : kBlocks) {
                fillNoise(random, a.data(), a.size());
                fillNoise(random, b.data(), b.size());
                // The outputs start as noise, so the test sees whether both forms add to what is
                // there, and with the same rounding.
                fillNoise(random, outPair.data(), outPair.size());
                outSingle = outPair;
                // The second channel starts at 1400, beyond the largest m: 300 frames to 96000 Hz
                // give 1306.
                const int32_t m = static_cast<int32_t>(frames * to / 22050.0f);
                SampleRateConverter::convertAddPair(pair[0], pair[1], a.data(), b.data(), frames, outPair.data(),
                                                    outPair.data() + 1400, m);
                single[0].convertAdd(a.data(), frames, outSingle.data(), m);
                single[1].convertAdd(b.data(), frames, outSingle.data() + 1400, m);
                ASSERT_TRUE(sameBits(outPair, outSingle)) << "to " << to << ", block " << frames;
            }
    }
}

// The whole engine, every room type and both qualities, at a converting host rate.
TEST(ReverbEngineSideBySide, EightLanesGiveTheBitsOfFour)
{
    for (int32_t quality : {0, 1})
        for (int32_t type : {0, 1, 2}) {
            // Indexed by the bool below: 0 holds the run without the eight-lane forms, 1 the run
            // with them.
            std::vector<float> outputs[2];
            for (bool allowed : {false, true}) {
                // Set before the engine is created, so setup and processing both run under the
                // same setting.
                setAvx2LanesAllowed(allowed);
                std::unique_ptr<ReverbEngineBase> engine;
                ASSERT_TRUE(createReverbEngine(engine, 48000.0f, 512, quality, 0));
                engine->setRoomType(type);
                engine->setEarlyDiffusion(0.6f);
                engine->setCutSwitches(true, true);
                engine->setDry(0.5f);
                // The same seed in both runs gives both engines the same input.
                RuntimeRandom random(11);
                std::vector<float> l(512), r(512);
                float* io[2] = {l.data(), r.data()};
                for (int32_t k = 0; k < 60; ++k) {
                    const int32_t frames = kBlocks[k % std::size(kBlocks)];
                    // Both buffers are refilled in full whatever the block length, which also
                    // replaces the last block's output, since the engine works in place.
                    fillNoise(random, l.data(), l.size());
                    fillNoise(random, r.data(), r.size());
                    engine->process(io, io, frames, true);
                    outputs[allowed].insert(outputs[allowed].end(), l.begin(), l.begin() + frames);
                    outputs[allowed].insert(outputs[allowed].end(), r.begin(), r.begin() + frames);
                }
            }
            // This test does not use the fixture, so it puts the lane setting back itself.
            setAvx2LanesAllowed(true);
            EXPECT_TRUE(sameBits(outputs[0], outputs[1])) << "quality " << quality << ", room type " << type;
        }
}

// Runs each LanesOnAndOff test twice and ends its name in Off or On, so a failure tells which lane
// setting it came from.
INSTANTIATE_TEST_SUITE_P(Avx2, LanesOnAndOff, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

} // namespace
} // namespace orvan
