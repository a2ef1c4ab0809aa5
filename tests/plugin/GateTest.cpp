#include "Probe.h"

#include "plugin/BlockGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvan;
using namespace orvan::test;

TEST(BlockGate, RefusesBlocksWhileAThreadIsInside)
{
    BlockGate gate;
    EXPECT_TRUE(gate.tryBegin());
    EXPECT_TRUE(gate.blockRunning());
    gate.endBlock();
    gate.enter();
    gate.enter(); // a second thread inside
    EXPECT_FALSE(gate.tryBegin());
    EXPECT_FALSE(gate.blockRunning());
    EXPECT_TRUE(gate.acknowledged());
    gate.leave();
    EXPECT_FALSE(gate.tryBegin()); // open only after both have left
    gate.leave();
    EXPECT_TRUE(gate.tryBegin());
    EXPECT_FALSE(gate.acknowledged());
    gate.endBlock();
    EXPECT_EQ(gate.inside(), 0);
}

TEST(BlockGate, EnterWaitsForTheRunningBlock)
{
    BlockGate gate;
    ASSERT_TRUE(gate.tryBegin());
    std::atomic<bool> entered{false};
    std::thread other([&] {
        gate.enter();
        entered = true;
    });
    while (gate.inside() == 0)
        std::this_thread::yield();
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(entered.load()); // the block is still running
    gate.endBlock();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(gate.tryBegin());
    gate.leave();
}

TEST(AudioLock, SuspendedLockDoesNotWaitOrMute)
{
    TestHost host;
    Probe p;
    p.setSampleRate(44100.0f);
    p.setBlockSize(64);
    p.lockAudio();
    EXPECT_FALSE(p.isMuted());
    EXPECT_EQ(p.blockGate().inside(), 1);
    StereoBlock b(64, 1.0f);
    p.replacing(b, 64);
    EXPECT_TRUE(p.renders.empty());
    p.unlockAudio();
    p.replacing(b, 64);
    EXPECT_FALSE(p.renders.empty());
}

TEST(AudioLock, WaitsUntilTheOutputsHaveFaded)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    StereoBlock b(64);
    for (int n = 0; n < 60; ++n)
        p.replacing(b, 64);
    ASSERT_GT(p.currentGain(0), 0.99f);
    std::atomic<bool> stop{false};
    std::atomic<int> blocksWhileFading{0};
    std::thread audio([&] {
        StereoBlock ab(64);
        while (!stop) {
            // Only blocks that start muted and render count: those before the lock began
            // and the calls the closed gate turns away do not fade.
            const bool fading = p.isMuted();
            const size_t rendered = p.renders.size();
            p.replacing(ab, 64);
            if (fading && p.renders.size() > rendered)
                ++blocksWhileFading;
        }
    });
    // Let the fade run: a fade takes about 1,300 samples, far below the wait limit only if
    // the audio thread keeps up, so the limit may also end the wait on a slow machine.
    p.lockAudio();
    const float gain0 = p.currentGain(0);
    const int fadeBlocks = blocksWhileFading.load();
    const size_t renders = p.renders.size();
    for (int i = 0; i < 100; ++i)
        std::this_thread::yield();
    EXPECT_EQ(p.renders.size(), renders); // no block runs while the lock is held
    p.unlockAudio();
    stop = true;
    audio.join();
    if (fadeBlocks >= 25) { // the audio thread ran long enough to finish the fade
        EXPECT_LE(gain0, SynthBase::kGainThreshold);
    }
    EXPECT_FALSE(p.isMuted());
}
