/*
 * Runs processing on the test's thread while a second thread keeps changing parameters, and checks
 * that the output stays finite. audioThread supplies the blocks and raises the done flag after the
 * last one; the second thread loops until it sees the flag, and is joined before the results are
 * checked. The oscillator test at the end follows the same pattern with its own loop, and checks a
 * bound on the value instead.
 */
#include "engine/reverb/Reverb.h"
#include "engine/reverb/ReverbEngine.h"
#include "engine/reverb/ReverbEngineFactory.h"
#include "engine/reverb/SineLfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace orvan {
namespace {

#ifdef ORVAN_SANITIZED
constexpr int kBlocks = 300;
#else
constexpr int kBlocks = 3000;
#endif

struct Tally {
    int finite = 0;
    int passed = 0; // blocks that came back exactly as they went in
};

// The audio side: blocks of a decaying tone, in place.
template <typename Process>
Tally audioThread(int32_t frames, std::atomic<bool>& done, Process&& process)
{
    Tally t;
    std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
    for (int block = 0; block < kBlocks; ++block) {
        for (int32_t i = 0; i < frames; ++i)
            l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] =
                0.3f * std::sin(0.01f * static_cast<float>(block * frames + i));
        // The copy has to be taken before process, which writes its result over the same buffers.
        const std::vector<float> in = l;
        float* io[2] = {l.data(), r.data()};
        process(io, frames, block);
        bool finite = true;
        for (int32_t i = 0; i < frames; ++i)
            finite = finite && std::isfinite(l[static_cast<size_t>(i)]) && std::isfinite(r[static_cast<size_t>(i)]);
        t.finite += finite;
        t.passed += l == in;
    }
    // Ends the other thread's loop; without it the join in the caller would never return.
    done = true;
    return t;
}

TEST(ReverbThreads, EngineRebuildsWhileTheAudioThreadProcesses)
{
    std::unique_ptr<ReverbEngineBase> engine;
    ASSERT_TRUE(createReverbEngine(engine, 48000.0f, 256, 0, 0));
    engine->setDry(0.8f);
    engine->setWet(0.8f);
    std::atomic<bool> done{false};
    std::thread hammer([&] {
        int i = 0;
        while (!done) {
            engine->setRoomType(i % 3);
            // The values spread over 0 to 1000 (i = 8 gives 1096 % 1001 = 95), and the next call
            // drops to 0, 1 or 2, so the delay keeps swinging between long and short.
            engine->setPreDelay(static_cast<float>((i * 137) % 1001));
            engine->setPreDelay(static_cast<float>((i * 37) % 3));
            ++i;
        }
    });
    const Tally t = audioThread(256, done, [&](float** io, int32_t frames, int) { engine->process(io, io, frames, true); });
    hammer.join();
    EXPECT_EQ(t.finite, kBlocks);
}

TEST(ReverbThreads, ModuleParametersFromAnotherThread)
{
    Reverb reverb;
    reverb.setSampleRate(44100.0f);
    reverb.setBlockSize(512);
    ASSERT_TRUE(reverb.activate());
    std::atomic<bool> done{false};
    std::thread preset([&] {
        int i = 0;
        while (!done) {
            reverb.setParameter(Reverb::kRoomType, static_cast<float>(i % 3));
            reverb.setParameter(Reverb::kPreDelay, static_cast<float>((i * 7) % 100) * 0.01f);
            ++i;
        }
    });
    // The audio thread also passes its per-block parameters, as the master chain does.
    const Tally t = audioThread(512, done, [&](float** io, int32_t frames, int block) {
        reverb.setParameter(Reverb::kDecay, static_cast<float>(block % 10) * 0.1f);
        reverb.setParameter(Reverb::kModulation, static_cast<float>(block % 7) / 7.0f);
        reverb.setParameter(Reverb::kLowCut, static_cast<float>(block % 5) * 0.01f);
        reverb.setMix(static_cast<float>(block % 4) * 0.25f);
        reverb.process(io, io, frames, 0);
    });
    preset.join();
    EXPECT_EQ(t.finite, kBlocks);
    // Every change has reached the engine once it is free again.
    std::vector<float> l(512, 0.25f), r(512, 0.25f);
    float* io[2] = {l.data(), r.data()};
    // The last block index, kBlocks - 1, leaves a remainder of 3 by 4 for both block counts, so
    // the mix stands at 0.75 here and the effect has to show against the constant input.
    reverb.process(io, io, 512, 0);
    EXPECT_NE(l, std::vector<float>(512, 0.25f));
    ReverbAdapter& adapter = *reverb.adapter();
    EXPECT_EQ(adapter.getParameter(ReverbAdapter::kRoomType), reverb.value(Reverb::kRoomType));
    // The module keeps the value as a fraction and the adapter a thousand times that: 0.05 becomes
    // 50. The tolerance covers float rounding.
    EXPECT_NEAR(adapter.getParameter(ReverbAdapter::kPreDelay), reverb.value(Reverb::kPreDelay) * 1000.0f, 1e-3f);
}

TEST(ReverbThreads, LfoRateChangesWhileItSteps)
{
    SineLfo lfo(44100.0, 3.0, 0.0);
    std::atomic<bool> done{false};
    std::thread setter([&] {
        int i = 0;
        while (!done) {
            lfo.setFrequency(1.0 + (i % 20));
            lfo.setSampleRate(i % 2 ? 44100.0 : 22050.0);
            ++i;
        }
    });
    double worst = 0.0;
    for (int i = 0; i < kBlocks * 100; ++i)
        worst = std::max(worst, std::fabs(lfo.step()));
    done = true;
    setter.join();
    // A sine stays between -1 and 1 at any rate, so a larger value would show state upset by a
    // change of rate during a step; 1e-9 allows for rounding.
    EXPECT_LE(worst, 1.0 + 1e-9);
}

} // namespace
} // namespace orvan
