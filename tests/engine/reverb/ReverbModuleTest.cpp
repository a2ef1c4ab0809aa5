/*
 * Drives Reverb as a host would and then looks behind it, through the adapter's parameters and the
 * engine's getters, to see what really arrived. Most tests begin with ActiveReverb, whose
 * constructor sets rate and block size and then activates, which creates the adapter and sends the
 * defaults. From there a normalized value goes into Reverb, is scaled to engine units and is read
 * back from the adapter. The audio tests run 256-frame blocks, matching the block size set before
 * activation.
 */
#include "engine/reverb/Reverb.h"
#include "engine/reverb/ReverbEngine.h"
#include "platform/FloatingPointGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// adapter() dereferences a pointer that is null before activation and after deactivate(), so the
// helpers may be used only while the reverb is active.
struct ActiveReverb {
    Reverb reverb;
    explicit ActiveReverb(float rate = 44100.0f, int32_t block = 256)
    {
        reverb.setSampleRate(rate);
        reverb.setBlockSize(block);
        EXPECT_TRUE(reverb.activate());
    }
    ReverbAdapter& adapter() { return *reverb.adapter(); }
    // The cast is unchecked and relies on the adapter's engine being a ReverbEngine.
    ReverbEngine& engine() { return static_cast<ReverbEngine&>(adapter().engine()); }
    float get(int32_t index) { return adapter().getParameter(index); }
};

TEST(ReverbModule, InactiveUntilActivated)
{
    Reverb r;
    EXPECT_STREQ(r.name(), "aareverb");
    EXPECT_FALSE(r.isActive());
    EXPECT_EQ(r.adapter(), nullptr);
    EXPECT_EQ(r.parameterCount(), Reverb::kParameterCount);
    for (int32_t i = 0; i < Reverb::kParameterCount; ++i)
        EXPECT_EQ(r.value(i), Reverb::kDefaults[i]);
    EXPECT_NEAR(r.wet(), std::sqrt(0.5f), 1e-4f);
    std::vector<float> l(64, 0.5f), rr(64, 0.5f);
    float* io[2] = {l.data(), rr.data()};
    // The same buffers serve as input and output, so adding, clearing or scaling would show in the
    // 0.5 samples.
    r.process(io, io, 64, 0); // inactive: nothing
    EXPECT_EQ(l, std::vector<float>(64, 0.5f));
}

TEST(ReverbModule, ActivationSendsEveryParameter)
{
    ActiveReverb a;
    const struct {
        int32_t index;
        float expected, tolerance;
    } cases[] = {
        {ReverbAdapter::kRoomType, 1.0f, 0.0f},
        {ReverbAdapter::kDecay, 1.348f, 0.001f},
        {ReverbAdapter::kPreDelay, 11.0f, 1e-4f},
        {ReverbAdapter::kDamping, 15762.0f, 0.01f},
        {ReverbAdapter::kSize, 43.0f, 0.001f},
        {ReverbAdapter::kModulation, 0.35f, 1e-5f},
        {ReverbAdapter::kLowCut, 77.0f, 1e-3f},
        {ReverbAdapter::kHighCut, 14201.0f, 0.01f}, // sent while the engine still ran at 44100 Hz
        {ReverbAdapter::kQuality, 0.0f, 0.0f},             // economy: 22050 Hz inside
    };
    // A tolerance of 0 demands the exact value, which suits the two parameters that pick a choice
    // rather than an amount.
    for (const auto& c : cases)
        EXPECT_NEAR(a.get(c.index), c.expected, c.tolerance) << c.index;
    // The engine keeps size on its own scale: 0.7 here for what the adapter reports as 43.
    EXPECT_FLOAT_EQ(a.engine().getSize(), 0.7f);
    EXPECT_EQ(a.engine().internalRate(), 22050.0f);
    EXPECT_EQ(a.engine().getBlockSize(), 256);
    a.reverb.deactivate();
    EXPECT_FALSE(a.reverb.isActive());
    EXPECT_EQ(a.reverb.adapter(), nullptr);
}

TEST(ReverbModule, AnUnchangedValueSendsNothing)
{
    ActiveReverb a;
    // Going straight to the adapter leaves Reverb still remembering its default. Setting that
    // default again is then no change for Reverb, and the 500 survives; a resend would have put 11
    // back.
    a.adapter().setParameter(ReverbAdapter::kPreDelay, 500.0f);
    a.reverb.setParameter(Reverb::kPreDelay, Reverb::kDefaults[Reverb::kPreDelay]);
    EXPECT_FLOAT_EQ(a.get(ReverbAdapter::kPreDelay), 500.0f);
    // The scale is 1000, so 0.25 becomes 250.
    a.reverb.setParameter(Reverb::kPreDelay, 0.25f);
    EXPECT_FLOAT_EQ(a.get(ReverbAdapter::kPreDelay), 250.0f);
    a.reverb.setParameter(42, 1.0f); // outside the nine: ignored
}

TEST(ReverbModule, RoomTypeLimitsButDoesNotRemapTheDecay)
{
    ActiveReverb a;
    // The steps build on each other, so their order matters. The default decay gives 0.0831884 *
    // 13.8 + 0.2 = 1.348 and stays there in room type 2, where remapping with 17.8 would give
    // 1.681. Decay 1.0 then reaches 18.0, room type 0 cuts it to 4.5, and going back to type 2
    // does not restore it.
    const struct {
        int32_t index;
        float value, decay;
    } steps[] = {
        {Reverb::kRoomType, 2.0f, 0.0831884f * 13.8f + 0.2f}, // under the limit: kept
        {Reverb::kDecay, 1.0f, 18.0f},
        {Reverb::kRoomType, 0.0f, 4.5f},
        {Reverb::kRoomType, 2.0f, 4.5f},
        {Reverb::kDecay, 0.5f, 0.5f * 17.8f + 0.2f},
        {Reverb::kRoomType, 1.0f, 9.1f},
        {Reverb::kDecay, 0.0f, 0.2f},
    };
    for (const auto& s : steps) {
        a.reverb.setParameter(s.index, s.value);
        EXPECT_NEAR(a.get(ReverbAdapter::kDecay), s.decay, 1e-4f) << s.index << " = " << s.value;
    }
}

TEST(ReverbModule, CutSwitches)
{
    ActiveReverb a(44100.0f, 256);
    a.reverb.setParameter(Reverb::kEconomy, 0.0f); // 44100 inside, so high cuts up to 21168 Hz
    // Switch states carry over from step to step. The low cut scales by 10000, so 0.0019 is 19 Hz
    // and off, while the last step's 0.01 is the 100 Hz read back below.
    const struct {
        int32_t index;
        float value;
        bool lowOn, highOn;
    } steps[] = {
        {Reverb::kLowCut, 0.0019f, false, true},  // under 20 Hz: off
        {Reverb::kLowCut, 0.05f, true, true},
        {Reverb::kHighCut, 1.0f, true, false},    // 20000 Hz: off
        {Reverb::kLowCut, 0.06f, true, false},    // the other switch stays as it is
        {Reverb::kLowCut, 0.001f, false, false},
        {Reverb::kHighCut, 0.5f, false, true},
        {Reverb::kLowCut, 0.01f, true, true},
    };
    for (const auto& s : steps) {
        a.reverb.setParameter(s.index, s.value);
        bool lowOn = false, highOn = false;
        a.engine().getCutSwitches(lowOn, highOn);
        EXPECT_EQ(lowOn, s.lowOn) << s.index << " = " << s.value;
        EXPECT_EQ(highOn, s.highOn) << s.index << " = " << s.value;
    }
    EXPECT_FLOAT_EQ(a.get(ReverbAdapter::kLowCut), 100.0f);
    EXPECT_FLOAT_EQ(a.get(ReverbAdapter::kHighCut), 10000.0f);
    // A high cut that switches its filter off still has its frequency sent.
    a.reverb.setParameter(Reverb::kHighCut, 1.0f);
    EXPECT_FLOAT_EQ(a.get(ReverbAdapter::kHighCut), 20000.0f);
}

TEST(ReverbModule, BusyEnginePassesTheInputAndKeepsChanges)
{
    ActiveReverb a;
    std::atomic<bool> held{false}, release{false};
    // Another thread takes and releases the lock, so the test thread meets it as held by someone
    // else. held is set only after locking, which keeps the test thread from running ahead.
    std::thread holder([&] {
        a.adapter().engine().lock().lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        a.adapter().engine().lock().unlock();
    });
    while (!held)
        std::this_thread::yield();
    // This call has to return without waiting for the lock: release is set further down on this
    // same thread, so waiting here would hang the test.
    a.reverb.setParameter(Reverb::kPreDelay, 0.3f); // cannot reach the engine now
    std::vector<float> l(256), r(256);
    for (int i = 0; i < 256; ++i)
        l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] = std::sin(0.2f * static_cast<float>(i));
    const std::vector<float> original = l;
    float* io[2] = {l.data(), r.data()};
    a.reverb.process(io, io, 256, 0);
    EXPECT_EQ(l, original);
    EXPECT_EQ(r, original);
    release = true;
    holder.join();
    // Still the default 11, which shows that the change was kept on Reverb's side and not slipped
    // into the engine.
    EXPECT_FLOAT_EQ(a.get(ReverbAdapter::kPreDelay), 11.0f);
    a.reverb.process(io, io, 256, 0); // the next block applies it
    EXPECT_FLOAT_EQ(a.get(ReverbAdapter::kPreDelay), 300.0f);
}

TEST(ReverbModule, ProcessAddsIntoAnotherOutput)
{
    ActiveReverb inPlace, adding;
    std::vector<float> in(256), l(256), r(256), outL(256), outR(256);
    // Only the first 8 samples of block 0 carry signal; the other 19 blocks compare the tail
    // alone. Both reverbs get the same input from the start, so their states stay in step.
    for (int block = 0; block < 20; ++block) {
        for (int i = 0; i < 256; ++i)
            in[static_cast<size_t>(i)] = (block == 0 && i < 8) ? 0.5f : 0.0f;
        l = r = in;
        float* io[2] = {l.data(), r.data()};
        inPlace.reverb.process(io, io, 256, 0);
        // In place, the result replaces the input; into another buffer it is added. Starting from
        // 1.0 tells adding from overwriting.
        std::fill(outL.begin(), outL.end(), 1.0f);
        std::fill(outR.begin(), outR.end(), 1.0f);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {outL.data(), outR.data()};
        adding.reverb.process(outs, ins, 256, 0);
        for (int i = 0; i < 256; ++i) {
            ASSERT_FLOAT_EQ(outL[static_cast<size_t>(i)], 1.0f + l[static_cast<size_t>(i)]) << block << ":" << i;
            ASSERT_FLOAT_EQ(outR[static_cast<size_t>(i)], 1.0f + r[static_cast<size_t>(i)]);
        }
    }
}

TEST(ReverbModule, LeavesTheCallersFloatingPointStateAsItWas)
{
    ActiveReverb a;
    std::vector<float> l(256, 0.1f), r(256, 0.1f);
    float* io[2] = {l.data(), r.data()};
    const uint32_t before = readMxcsr();
    // The low six bits of MXCSR are sticky exception flags that ordinary arithmetic may raise, so
    // they are masked out here and in the comparison.
    const uint32_t flushing = (before & ~0x3Fu) | 0x8040u; // flush-to-zero and denormals-are-zero
    loadMxcsr(flushing);
    a.reverb.process(io, io, 256, 0);
    a.reverb.setParameter(Reverb::kDecay, 0.4f);
    a.reverb.reset();
    const uint32_t after = readMxcsr() & ~0x3Fu;
    // Restored before the check, so that the test framework does not run with denormals flushed.
    loadMxcsr(before);
    EXPECT_EQ(after, flushing & ~0x3Fu);
    // The x87 unit has a control word of its own that the MXCSR comparison does not cover.
    const uint16_t x87 = readX87ControlWord();
    a.reverb.setParameter(Reverb::kDecay, 0.5f);
    EXPECT_EQ(readX87ControlWord(), x87);
}

TEST(ReverbModule, ResetClearsTheTail)
{
    ActiveReverb a;
    std::vector<float> l(256), r(256);
    float* io[2] = {l.data(), r.data()};
    for (int block = 0; block < 8; ++block) {
        std::fill(l.begin(), l.end(), block == 0 ? 0.5f : 0.0f);
        std::fill(r.begin(), r.end(), block == 0 ? 0.5f : 0.0f);
        a.reverb.process(io, io, 256, 0);
    }
    // Proves that a tail was still sounding after seven silent blocks; without it the silence
    // after reset() would show nothing.
    ASSERT_GT(std::fabs(l[200]) + std::fabs(r[200]), 0.0f);
    a.reverb.reset();
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    a.reverb.process(io, io, 256, 0);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_LT(std::fabs(l[i]) + std::fabs(r[i]), 1e-12f);
}

} // namespace
} // namespace orvan
