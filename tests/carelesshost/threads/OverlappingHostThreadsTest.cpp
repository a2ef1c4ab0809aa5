// Host threads that overlap as real hosts' do: an autosave thread beside the GUI thread,
// automation beside preset loads, instances made and closed on several threads, and chunk
// loads while the host holds its audio thread or sends no blocks.

#include "tests/carelesshost/CarelessHostSupport.h"

#include <atomic>
#include <thread>

namespace orvan::carelesshost {
namespace {

using vst::effGetChunk;
using vst::effSetBlockSize;
using vst::effSetChunk;
using vst::effSetProgram;
using vst::effSetSampleRate;

// The built-in sound (another preset than the sine) as a bank chunk.
std::vector<uint8_t> initialChunk()
{
    auto r = initialRecord();
    ChunkDirectories directories;
    directories.build(*r);
    PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(*r, directories, false, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// An autosave thread reads chunks while the GUI thread loads them and picks programs, and the
// audio thread renders: every chunk read back is whole and loads again.
TEST(OverlappingHostThreads, ChunkReadsAndLoadsOnTwoThreadsStayWhole)
{
    auto p = sineHost();
    ASSERT_TRUE(p);
    const std::vector<uint8_t> sine = sineChunk(), other = initialChunk();
    // What each preset reads back as once loaded.
    p->setChunk(other, false);
    const std::vector<uint8_t> otherBack = p->getChunk(false);
    p->setChunk(sine, false);
    const std::vector<uint8_t> sineBack = p->getChunk(false);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::vector<uint8_t>> saved;
    std::thread autosave([&] {
        while (!stop.load()) {
            void* data = nullptr;
            const intptr_t size = p->dispatch(effGetChunk, 0, 0, &data);
            if (size > 0 && data) {
                if (saved.size() < 64)
                    saved.emplace_back(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
                reads.fetch_add(1);
            }
        }
    });
    // The loads go on until the autosave thread has read beside them: it may start late.
    std::thread gui([&] {
        for (int i = 0; i < 60 || (reads.load() < 20 && i < 2000); ++i) {
            p->setChunk(i % 2 ? sine : other, false);
            p->dispatch(effSetProgram, 0, 0);
        }
    });
    p->noteOn(0, kKey, 100);
    for (int block = 0; block < 200; ++block)
        p->processBlock(kBlock);
    gui.join();
    stop.store(true);
    autosave.join();
    p->noteOff(0, kKey);
    p->renderSeconds(0.3);

    ASSERT_FALSE(saved.empty());
    for (const auto& chunk : saved) {
        ASSERT_EQ(chunk.size(), sineBack.size());
        auto same = [&](const std::vector<uint8_t>& back) {
            return std::equal(chunk.begin() + kChunkEntriesOffset, chunk.end(), back.begin() + kChunkEntriesOffset);
        };
        const bool isSine = same(sineBack), isOther = same(otherBack);
        EXPECT_TRUE(isSine || isOther) << "a chunk read while another loaded is torn";
    }
    p->setChunk(sine, false);
    expectTone(playTone(*p));
}

// Automation sweeps every parameter on one thread while another loads chunks and the audio
// thread renders with controllers: each parameter ends with a value it was given (its own or
// the chunk's), and the instance plays on.
TEST(OverlappingHostThreads, ParametersBesideChunkLoadsEndWithAValueTheyWereGiven)
{
    auto p = sineHost();
    ASSERT_TRUE(p);
    const int32_t count = p->effect()->numParams;
    ASSERT_EQ(count, 36);
    const std::vector<uint8_t> sine = sineChunk(), other = initialChunk();
    std::vector<float> fromSine(static_cast<size_t>(count)), fromOther(static_cast<size_t>(count));
    p->setChunk(other, false);
    for (int32_t i = 0; i < count; ++i)
        fromOther[size_t(i)] = p->getParameter(i);
    p->setChunk(sine, false);
    for (int32_t i = 0; i < count; ++i)
        fromSine[size_t(i)] = p->getParameter(i);

    std::atomic<bool> stop{false};
    std::thread automation([&] {
        for (int sweep = 0; !stop.load(); ++sweep)
            for (int32_t i = 0; i < count; ++i)
                p->setParameter(i, sweep % 2 ? 0.0f : 1.0f);
    });
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i)
            p->setChunk(i % 2 ? sine : other, false);
    });
    p->noteOn(0, kKey, 100);
    for (int block = 0; block < 200; ++block) {
        p->controlChange(0, 1 + block % 20, block % 128);
        p->processBlock(kBlock);
    }
    loader.join();
    stop.store(true);
    automation.join();

    for (int32_t i = 0; i < count; ++i) {
        const float v = p->getParameter(i);
        SCOPED_TRACE(i);
        // A sweep value, or what one of the two presets holds, quantised as the bound byte is.
        const bool given = v == 0.0f || v == 1.0f || v == fromSine[size_t(i)] || v == fromOther[size_t(i)];
        EXPECT_TRUE(given) << v;
    }
    p->noteOff(0, kKey);
    p->renderSeconds(0.3);
    p->setChunk(sine, false);
    expectTone(playTone(*p));
}

// Instances made, played and closed on several threads at once; the last one standing still
// finds its content and plays.
TEST(OverlappingHostThreads, InstancesMadeAndClosedOnSeveralThreads)
{
    auto keeper = sineHost();
    ASSERT_TRUE(keeper);
    std::vector<std::thread> threads;
    std::atomic<int> played{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                auto p = sineHost();
                if (!p)
                    continue;
                p->noteOn(0, kKey, 100);
                if (peak(p->processBlock(kBlock)[0]) >= 0.0)
                    ++played;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(played.load(), 16);
    expectTone(playTone(*keeper));
}

// Chunk loads while resumed with no block coming: on the host's audio thread between blocks,
// and on another thread, with the longest blocks at the lowest rate and the outputs at full
// gain before each load. Every load finishes and the preset plays after them. (Before, each
// such load waited a whole host block for a fade no block advanced: half a minute here, so
// this test ran past ctest's time limit.)
TEST(OverlappingHostThreads, ChunkLoadsWhileNoBlockComes)
{
    const std::vector<uint8_t> sine = sineChunk();
    auto p = sineHost();
    ASSERT_TRUE(p);
    p->setSampleRate(1000.0f);
    p->setBlockSize(32768);
    for (int i = 0; i < 60; ++i) {
        p->processBlock(64); // this thread is the audio thread; the gains rise to 1
        p->setChunk(sine, false);
    }
    for (int i = 0; i < 4; ++i) {
        p->processBlock(64);
        std::thread other([&] { p->setChunk(sine, false); });
        other.join();
    }
    p->setSampleRate(kRate);
    p->setBlockSize(kBlock);
    expectTone(playTone(*p));
}

} // namespace
} // namespace orvan::carelesshost
