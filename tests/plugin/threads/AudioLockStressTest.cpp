#include "../Probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvan;
using namespace orvan::test;

namespace {

// An engine that reads bytes the other threads rewrite under the audio lock; the
// sanitizer sees any access that the lock does not order.
class Reader : public Probe {
public:
    uint8_t preset[256] = {};
    std::atomic<int> holders{0};
    std::atomic<int> blocksBesideAHolder{0};
    std::atomic<int> blocks{0};

    void render(float** pair, int32_t frames) override
    {
        if (holders.load() > 0)
            ++blocksBesideAHolder;
        int sum = 0;
        for (uint8_t b : preset)
            sum += b;
        for (int32_t i = 0; i < frames; ++i)
            pair[0][i] = pair[1][i] = static_cast<float>(sum & 1) * 0.1f;
    }
    void postRender(float**, int32_t) override { ++blocks; }
};

} // namespace

TEST(AudioLockStress, NoBlockRunsWhileAThreadHoldsTheLock)
{
    TestHost host;
    Reader r;
    r.start(48000.0f, 128);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        StereoBlock b(128);
        while (!stop.load()) {
            r.processReplacing(nullptr, b.outputs(), 128);
            std::this_thread::yield();
        }
    });
    // Both may hold the lock at once (it keeps out only the audio thread), so each rewrites
    // its own half of the bytes.
    auto locker = [&](uint8_t seed) {
        uint8_t* half = r.preset + (seed == 1 ? 0 : 128);
        for (int round = 0; round < 200; ++round) {
            r.lockAudio();
            r.holders.fetch_add(1);
            for (int i = 0; i < 128; ++i)
                half[i] = static_cast<uint8_t>(half[i] + seed + round);
            r.holders.fetch_sub(1);
            const int seen = r.blocks.load();
            r.unlockAudio();
            // Give the audio thread a block between two rounds (bounded: the other locker
            // may hold the gate meanwhile).
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (r.blocks.load() == seen && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
    };
    std::thread a(locker, uint8_t{1});
    std::thread b(locker, uint8_t{3});
    a.join();
    b.join();
    // Let a few blocks run after the last unlock.
    const int after = r.blocks.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (r.blocks.load() < after + 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ(r.blocksBesideAHolder.load(), 0);
    EXPECT_GE(r.blocks.load(), after + 5);
    EXPECT_EQ(r.blockGate().inside(), 0);
    EXPECT_FALSE(r.isMuted());
}

// A preset load resets the engine, queue included, while the host keeps delivering events
// on its audio thread outside the block gate; the queue must stay the audio thread's.
TEST(AudioLockStress, EngineResetsBesideIncomingEvents)
{
    TestHost host;
    Probe p;
    p.start(44100.0f, 64);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        StereoBlock b(64);
        vst::VstMidiEvent on{vst::kVstMidiType, sizeof(vst::VstMidiEvent), 10, 0, 0, 0, {char(0x90), 60, 100, 0}, 0, 0, 0, 0};
        vst::VstEvents list{1, 0, {reinterpret_cast<vst::VstEvent*>(&on), nullptr}};
        while (!stop.load()) {
            p.processEvents(&list);
            p.replacing(b, 64);
        }
    });
    for (int round = 0; round < 300; ++round) {
        p.lockAudio();
        p.resetEngine(false);
        p.unlockAudio();
    }
    stop = true;
    audio.join();
    EXPECT_EQ(p.blockGate().inside(), 0);
}
