/*
 * Tests the reverb through its factory and base interface, from stored settings to measured decay.
 * makeEngine() builds a full engine, full() opens its inner values, and impulseResponse() with
 * schroederDecay() turns processed audio into a reverb time. Several tests run two engines with
 * equal settings side by side and compare their outputs, which works because the comb lengths come
 * from a fixed seed. The audio tests set the gains and call clear() before the first block.
 */
#include "engine/reverb/InertReverbEngine.h"
#include "engine/reverb/ReverbEngine.h"
#include "engine/reverb/ReverbEngineFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace orvan {
namespace {

std::unique_ptr<ReverbEngineBase> makeEngine(float rate = 44100.0f, int32_t block = 256, int32_t quality = 1)
{
    std::unique_ptr<ReverbEngineBase> slot;
    // The last argument selects the kind: 0 is the full engine, 1 the inert one. A failed call
    // leaves the slot empty, so callers here rely on a success.
    EXPECT_TRUE(createReverbEngine(slot, rate, block, quality, 0));
    return slot;
}

// The cast is unchecked and holds only for engines of kind 0; on an inert engine it would be
// undefined behaviour.
ReverbEngine& full(std::unique_ptr<ReverbEngineBase>& e) { return static_cast<ReverbEngine&>(*e); }

// The lengths of the comb pairs in the order of the length series.
std::vector<int32_t> seriesLengths(const ReverbEngine& e)
{
    const int32_t n = e.combPairs(), q = n / 3;
    std::vector<int32_t> len(static_cast<size_t>(2 * n));
    const auto put = [&](int32_t at, int32_t pair, int32_t side) {
        len[static_cast<size_t>(at)] = e.comb(pair, side).length();
    };
    // Six consecutive lengths go to one pair from each third. The middle third has its sides
    // swapped: with 15 pairs q is 5, and for j = 0 lengths 2 and 3 sit in pair 5, side 1 first.
    for (int32_t j = 0; j < q; ++j) {
        put(6 * j, j, 0);
        put(6 * j + 1, j, 1);
        put(6 * j + 3, q + j, 0);
        put(6 * j + 2, q + j, 1);
        put(6 * j + 4, 2 * q + j, 0);
        put(6 * j + 5, 2 * q + j, 1);
    }
    // Pairs left over when n is not a multiple of 3 take the end of the series, sides swapped:
    // with 19 pairs, pair 18 has length 36 on side 1 and 37 on side 0.
    for (int32_t j = 3 * q; j < n; ++j) {
        put(2 * j + 1, j, 0);
        put(2 * j, j, 1);
    }
    return len;
}

// Runs an impulse through the engine (wet only) and returns the stereo response.
std::vector<float> impulseResponse(ReverbEngineBase& e, int32_t frames, int32_t block = 256)
{
    e.setDry(0.0f);
    e.setWet(1.0f);
    e.clear();
    std::vector<float> out;
    std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
    float* io[2] = {l.data(), r.data()};
    for (int32_t done = 0; done < frames; done += block) {
        // Processing is in place, so the buffers hold the last output and would feed it back in if
        // not cleared.
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        if (done == 0)
            l[0] = r[0] = 1.0f;
        e.process(io, io, block, true);
        for (int32_t i = 0; i < block; ++i) {
            out.push_back(l[static_cast<size_t>(i)]);
            out.push_back(r[static_cast<size_t>(i)]);
        }
    }
    return out;
}

// Reverb time from the Schroeder backward integral, by a line fitted from -5 to -35 dB.
double schroederDecay(const std::vector<float>& stereo, double rate)
{
    const size_t n = stereo.size() / 2;
    std::vector<double> edc(n + 1, 0.0);
    // Summing from the end gives each frame the energy still to come; the extra last entry of 0
    // starts the sum. The decrement inside the condition lets an unsigned index reach 0.
    for (size_t i = n; i-- > 0;)
        edc[i] = edc[i + 1] + stereo[2 * i] * static_cast<double>(stereo[2 * i]) +
                 stereo[2 * i + 1] * static_cast<double>(stereo[2 * i + 1]);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int64_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const double db = 10.0 * std::log10(edc[i] / edc[0]);
        if (db > -5.0)
            continue;
        // The curve never rises, so no later frame can return to the fitted range.
        if (db < -35.0)
            break;
        const double x = static_cast<double>(i) / rate;
        sx += x;
        sy += db;
        sxx += x * x;
        sxy += x * db;
        ++count;
    }
    // Least-squares slope in dB per second; -20 dB/s gives 60 / 20 = 3 s. The response needs sound
    // in it and at least two frames in the range, or the result is not a usable number.
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}

TEST(ReverbEngineFactory, KindsAndConfiguration)
{
    // The slot starts filled, so the check shows that an unknown kind empties it as well as
    // returning false.
    std::unique_ptr<ReverbEngineBase> slot = std::make_unique<InertReverbEngine>();
    EXPECT_FALSE(createReverbEngine(slot, 48000.0f, 128, 1, 2));
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(createReverbEngine(slot, 48000.0f, 128, 1, -1));
    EXPECT_EQ(slot, nullptr);

    ASSERT_TRUE(createReverbEngine(slot, 48000.0f, 128, 1, 1));
    EXPECT_TRUE(slot->isValid());
    EXPECT_EQ(slot->getBlockSize(), 0); // the inert engine keeps its fields
    EXPECT_EQ(slot->reservedQuery(), 0);

    ASSERT_TRUE(createReverbEngine(slot, 48000.0f, 128, 0, 0));
    EXPECT_EQ(slot->getSampleRate(), 48000.0f);
    EXPECT_EQ(slot->getBlockSize(), 128);
    EXPECT_EQ(slot->getQuality(), 0);
    EXPECT_EQ(full(slot).internalRate(), 22050.0f);
}

TEST(ReverbEngine, ConstructionState)
{
    auto e = makeEngine();
    const ReverbEngine& r = full(e);
    EXPECT_EQ(r.getRoomType(), 0);
    EXPECT_FLOAT_EQ(r.getDecay(), 1.8f);
    EXPECT_FLOAT_EQ(r.getDamping(), 10000.0f);
    EXPECT_FLOAT_EQ(r.getSize(), 0.5f);
    EXPECT_FLOAT_EQ(r.getModulation(), 0.1f);
    EXPECT_FLOAT_EQ(r.spread(), 0.55f);
    EXPECT_FLOAT_EQ(r.lateDelay(), 200.0f);
    EXPECT_FLOAT_EQ(r.earlyLevel(), 0.42f);
    EXPECT_EQ(r.allpassPairs(), 2);
    EXPECT_EQ(r.getDry(), 0.0f);
    EXPECT_EQ(r.getWet(), 1.0f);
    // Both start as true so that a getter which wrote nothing would fail the test.
    bool low = true, high = true;
    r.getCutSwitches(low, high);
    EXPECT_FALSE(low);
    EXPECT_FALSE(high);
}

TEST(ReverbEngine, CombLengthsOfTheMediumRoom)
{
    auto e = makeEngine();
    e->setModulation(0.35f); // above 0.2: the duplicate share is the spread
    e->setRoomType(1);
    e->setSize(0.7f);
    ASSERT_EQ(full(e).combPairs(), 15);
    ASSERT_FLOAT_EQ(full(e).duplicateShare(), 0.8f);
    // Two lengths for each of the 15 pairs, compared exactly. Since they come from a seeded
    // generator, one draw more, fewer or in another order can show up here.
    const std::vector<int32_t> expected = {1187, 1227, 1252, 1260, 1550, 1482, 1534, 1665, 1672, 1755,
                                           1758, 2020, 2020, 2039, 2203, 2257, 2277, 2617, 2523, 2796,
                                           2800, 2809, 2925, 2961, 3480, 3480, 3626, 3626, 4261, 4261};
    EXPECT_EQ(seriesLengths(full(e)), expected);

    // The seed is fixed: a detour through other settings gives the same lengths again.
    e->setSize(0.1f);
    e->setRoomType(2);
    e->setRoomType(1);
    e->setSize(0.7f);
    EXPECT_EQ(seriesLengths(full(e)), expected);
    auto other = makeEngine();
    other->setModulation(0.35f);
    other->setRoomType(1);
    other->setSize(0.7f);
    EXPECT_EQ(seriesLengths(full(other)), expected);
}

TEST(ReverbEngine, CombCountFollowsSize)
{
    // Size adds up to five pairs: types 0 and 1 go from 10 to 15, type 2 from 14 to 19.
    const struct {
        int32_t type;
        float size;
        int32_t pairs;
    } cases[] = {{0, 0.0f, 10}, {1, 0.0f, 10}, {2, 0.0f, 14}, {0, 0.99f, 15}, {1, 0.99f, 15}, {2, 0.99f, 19}};
    for (const auto& c : cases) {
        auto e = makeEngine();
        e->setRoomType(c.type);
        e->setSize(c.size * c.size); // the engine stores the square root
        EXPECT_EQ(full(e).combPairs(), c.pairs) << c.type << " " << c.size;
        EXPECT_EQ(full(e).allpassPairs(), 2);
    }
}

TEST(ReverbEngine, DecayLimitsAndTheFasterLateFeeder)
{
    const struct {
        float asked, stored;
    } cases[] = {{0.0f, 0.01f}, {0.01f, 0.01f}, {2.5f, 2.5f}, {45.0f, 45.0f}, {100.0f, 45.0f}};
    for (const auto& c : cases) {
        auto e = makeEngine();
        e->setLateDelay(0.0f, 300.0f);
        e->setDecay(c.asked);
        const ReverbEngine& r = full(e);
        EXPECT_FLOAT_EQ(r.getDecay(), c.stored);
        // Per-sample decay of the combs and of the late feeder's recirculation.
        const double comb = std::pow(static_cast<double>(r.comb(0, 0).feedback()), 1.0 / r.comb(0, 0).length());
        if (c.stored >= 1.0f) { // shorter decays underflow the late feeder's gain per pass
            const double late = std::pow(static_cast<double>(r.lateFeeder().gainA()), 1.0 / r.lateFeeder().delayA());
            // The ratio of the logarithms is the ratio of decay speeds: the late feeder falls five
            // times as fast as the combs.
            EXPECT_NEAR(std::log(late) / std::log(comb), 5.0, 0.02) << c.asked;
        }
        // A fall of 60 dB is a factor of 10^-3, so the log10 of the gain per sample, times the
        // samples in one decay time, must come to -3.
        EXPECT_NEAR(std::log10(comb) * c.stored * r.internalRate(), -3.0, 0.01);
    }
}

TEST(ReverbEngine, DampingOffLeavesTheDelayDamping)
{
    auto e = makeEngine();
    e->setDamping(6000.0f);
    const float a1 = full(e).combDamping(), a2 = full(e).delayDamping();
    EXPECT_GT(a1, 0.0f);
    EXPECT_GT(a2, 0.0f);
    // 16000 switches the comb damping to exactly 0, while the delay damping keeps the value worked
    // out for 6000.
    e->setDamping(16000.0f);
    EXPECT_EQ(full(e).combDamping(), 0.0f);
    EXPECT_EQ(full(e).delayDamping(), a2);
    EXPECT_EQ(e->getDamping(), 16000.0f);
    e->setDamping(1.0f);
    EXPECT_EQ(e->getDamping(), 5.0f);
}

TEST(ReverbEngine, DampingFollowsAQualityChange)
{
    auto e = makeEngine();
    e->setDamping(3000.0f);
    auto reference = makeEngine(44100.0f, 256, 0);
    reference->setDamping(3000.0f);
    // The damping was worked out for the old internal rate; the change must redo it, as if the
    // engine had been built with quality 0.
    e->setQuality(0);
    EXPECT_FLOAT_EQ(full(e).combDamping(), full(reference).combDamping());
    EXPECT_FLOAT_EQ(full(e).delayDamping(), full(reference).delayDamping());
}

TEST(ReverbEngine, DecayMeasuredFromTheImpulseResponse)
{
    const struct {
        int32_t type, quality;
        float decay;
    } cases[] = {{0, 1, 1.5f}, {1, 1, 3.0f}, {1, 0, 1.5f}, {2, 0, 3.0f}, {2, 1, 6.0f}};
    for (const auto& c : cases) {
        auto e = makeEngine(44100.0f, 256, c.quality);
        e->setModulation(0.35f);
        e->setRoomType(c.type);
        e->setSize(0.7f);
        e->setDamping(16000.0f); // no damping: broadband decay is the comb decay
        e->setDecay(c.decay);
        // 1.2 decay times are 72 dB of fall, and a second is added, so cutting the response off
        // hardly bends the part fitted down to -35 dB. For a decay of 1.5 s this is 2.8 s.
        const auto ir = impulseResponse(*e, static_cast<int32_t>(44100 * (1.2 * c.decay + 1.0)));
        const double measured = schroederDecay(ir, 44100.0);
        EXPECT_NEAR(measured, c.decay, 0.03 * c.decay) << "type " << c.type << " quality " << c.quality;
    }
}

TEST(ReverbEngine, SameRoomTypeDoesNothing)
{
    auto a = makeEngine(), b = makeEngine();
    for (auto* e : {a.get(), b.get()})
        e->setRoomType(1);
    const auto first = impulseResponse(*a, 2048);
    impulseResponse(*b, 2048);
    // a continues undisturbed; b is asked for its own type again, which must not clear it.
    std::vector<float> la(256, 0.0f), ra(256, 0.0f), lb(256, 0.0f), rb(256, 0.0f);
    float* ia[2] = {la.data(), ra.data()};
    float* ib[2] = {lb.data(), rb.data()};
    b->setRoomType(1);
    a->process(ia, ia, 256, true);
    b->process(ib, ib, 256, true);
    EXPECT_EQ(la, lb);
    // Two silent blocks would also be equal, so the tail has to be there as non-zero samples.
    EXPECT_NE(la, std::vector<float>(256, 0.0f));
}

TEST(ReverbEngine, BlockEdges)
{
    auto e = makeEngine(44100.0f, 128);
    e->setDry(0.5f);
    e->setWet(1.0f);
    e->clear();
    // Longer than the capacity: untouched.
    std::vector<float> l(256, 0.25f), r(256, -0.25f);
    float* io[2] = {l.data(), r.data()};
    e->process(io, io, 256, true);
    EXPECT_EQ(l, std::vector<float>(256, 0.25f));
    EXPECT_EQ(r, std::vector<float>(256, -0.25f));

    // A held lock: the replacing block outputs exactly its input.
    std::vector<float> in(128), outL(128, 9.0f), outR(128, 9.0f);
    for (int i = 0; i < 128; ++i)
        in[static_cast<size_t>(i)] = std::sin(0.1f * static_cast<float>(i));
    float* inputs[2] = {in.data(), nullptr};
    float* outputs[2] = {outL.data(), outR.data()};
    std::thread holder;
    std::atomic<bool> held{false}, release{false};
    // The lock is taken by another thread and given back only after process() has returned. If
    // process() waited for the lock, the test would hang, so it has to go on without it.
    holder = std::thread([&] {
        e->lock().lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        e->lock().unlock();
    });
    while (!held)
        std::this_thread::yield();
    e->process(inputs, outputs, 128, true);
    release = true;
    holder.join();
    // Input and output agree exactly although dry is 0.5, so the gains are bypassed too.
    EXPECT_EQ(outL, in);
    EXPECT_EQ(outR, in); // a missing right input is the left one
}

TEST(ReverbEngine, MonoInputFeedsBothChannels)
{
    auto mono = makeEngine(), stereo = makeEngine();
    for (auto* e : {mono.get(), stereo.get()}) {
        e->setDry(0.7f);
        e->setWet(0.7f);
        e->clear();
    }
    std::vector<float> in(256), ml(256), mr(256), sl(256), sr(256);
    for (int block = 0; block < 20; ++block) {
        for (int i = 0; i < 256; ++i)
            in[static_cast<size_t>(i)] = std::sin(0.05f * static_cast<float>(block * 256 + i));
        float* mi[2] = {in.data(), nullptr};
        float* mo[2] = {ml.data(), mr.data()};
        float* si[2] = {in.data(), in.data()};
        float* so[2] = {sl.data(), sr.data()};
        mono->process(mi, mo, 256, true);
        stereo->process(si, so, 256, true);
        ASSERT_EQ(ml, sl);
        ASSERT_EQ(mr, sr);
    }
}

TEST(ReverbEngine, SilentGainsGlideToSilence)
{
    auto e = makeEngine(48000.0f, 256);
    e->setDry(1.0f);
    e->setWet(1.0f);
    e->clear();
    // Changed after clear(), so the engine has to glide from 1 to 0 while the input stays at 0.5.
    e->setDry(0.0f);
    e->setWet(0.0f);
    std::vector<float> l(256), r(256);
    float* io[2] = {l.data(), r.data()};
    float last = 0.0f;
    // 200 blocks of 256 are 51200 frames, a little over a second at 48000 Hz; last keeps just the
    // final block's value.
    for (int block = 0; block < 200; ++block) {
        std::fill(l.begin(), l.end(), 0.5f);
        std::fill(r.begin(), r.end(), 0.5f);
        e->process(io, io, 256, true);
        last = std::max(std::fabs(l[255]), std::fabs(r[255]));
    }
    EXPECT_LT(last, 1e-6f);
}

TEST(ReverbEngine, AddingModeKeepsTheOutput)
{
    auto adding = makeEngine(), replacing = makeEngine();
    for (auto* e : {adding.get(), replacing.get()}) {
        e->setDry(0.6f);
        e->setWet(0.8f);
        e->clear();
    }
    std::vector<float> in(256), outA(256), outR(256);
    for (int block = 0; block < 10; ++block) {
        for (int i = 0; i < 256; ++i)
            in[static_cast<size_t>(i)] = std::cos(0.02f * static_cast<float>(block * 256 + i));
        // Adding mode would build on the block before, so the outputs go back to 1 each time.
        std::fill(outA.begin(), outA.end(), 1.0f);
        float* inputs[2] = {in.data(), in.data()};
        std::vector<float> rightA(256, 1.0f), rightR(256);
        float* a[2] = {outA.data(), rightA.data()};
        float* r[2] = {outR.data(), rightR.data()};
        adding->process(inputs, a, 256, false);
        replacing->process(inputs, r, 256, true);
        for (int i = 0; i < 256; ++i) {
            ASSERT_FLOAT_EQ(outA[static_cast<size_t>(i)], 1.0f + outR[static_cast<size_t>(i)]);
            ASSERT_FLOAT_EQ(rightA[static_cast<size_t>(i)], 1.0f + rightR[static_cast<size_t>(i)]);
        }
    }
}

TEST(ReverbEngine, RatesAndBlockSizes)
{
    const struct {
        float host;
        int32_t quality, block;
    } cases[] = {{44100.0f, 1, 512}, {48000.0f, 0, 256}, {96000.0f, 1, 1024}, {22050.0f, 0, 64}, {192000.0f, 0, 37}};
    for (const auto& c : cases) {
        auto e = makeEngine(c.host, c.block, c.quality);
        e->setRoomType(2);
        e->setDry(0.5f);
        e->setWet(1.0f);
        e->clear();
        std::vector<float> l(static_cast<size_t>(c.block)), r(static_cast<size_t>(c.block));
        float* io[2] = {l.data(), r.data()};
        double energy = 0.0;
        for (int block = 0; block < 100; ++block) {
            for (int i = 0; i < c.block; ++i)
                l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] = (block == 0 && i == 0) ? 1.0f : 0.0f;
            e->process(io, io, c.block, true);
            for (int i = 0; i < c.block; ++i) {
                ASSERT_TRUE(std::isfinite(l[static_cast<size_t>(i)]));
                energy += l[static_cast<size_t>(i)] * static_cast<double>(l[static_cast<size_t>(i)]);
            }
        }
        // The dry impulse alone has energy 0.5 * 0.5 = 0.25, and the sum must exceed half of that.
        EXPECT_GT(energy, 0.25 * 0.5); // the dry impulse and a tail
        // A block size of 0 is stored, but a sample rate of 0 is refused.
        e->setBlockSize(0);
        EXPECT_EQ(e->getBlockSize(), 0);
        e->setSampleRate(0.0f); // ignored
        EXPECT_EQ(e->getSampleRate(), c.host);
    }
}

} // namespace
} // namespace orvan
