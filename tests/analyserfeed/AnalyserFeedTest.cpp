// The analyser feed: windows, sources, wraps, freeze and clear, and the feed on a rendering
// audio thread beside an idling editor.

#include "editor/analysers/AnalyserIdle.h"
#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"
#include "engine/analyser/AnalyserFeed.h"
#include "gui/DrawContext.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// Counts the allocations of the thread that asks for it; new and delete stay a malloc/free pair.
namespace {
// Per thread, so work on other threads can't disturb the count. The total is not reset between
// uses.
thread_local bool countAllocations = false;
thread_local int allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (countAllocations)
        ++allocations;
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (countAllocations)
        ++allocations;
    void* p = nullptr;
    // posix_memalign rejects an alignment smaller than a pointer, so small ones are raised. Its
    // memory may go to free(), which lets the aligned deletes share the plain path.
    const auto a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, a, size ? size : 1) == 0)
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (countAllocations)
        ++allocations;
    return std::malloc(size ? size : 1);
}
// The array forms forward to the single-object forms, so an allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace orvan {
namespace {

using Update = AnalyserFeed::SpectrumUpdate;

// A stereo block whose left channel climbs by one per frame from start, so a sample's value tells
// which frame it came from. The right channel is a constant 0.5.
struct Block {
    std::vector<float> left, right;
    // Points into this block's own vectors. Tests may overwrite the samples at the same size, but
    // growing a vector or copying the block would leave these pointing at other storage.
    float* pair[2];
    explicit Block(int32_t frames, float start = 0.0f) : left(size_t(frames)), right(size_t(frames))
    {
        for (int32_t i = 0; i < frames; ++i) {
            left[size_t(i)] = start + float(i);
            right[size_t(i)] = 0.5f;
        }
        pair[0] = left.data();
        pair[1] = right.data();
    }
};

// One zoom step is worth about 513 samples: 127 gives 409 and 126 gives 922. The line ends near
// zero, where 0 gives 65535 and -128 just one more. Bytes 111 and 112 fall on either side of 8192.
TEST(AnalyserFeed, OscilloscopeWindowFollowsTheZoomByte)
{
    const struct {
        int8_t zoom;
        int32_t window;
    } rows[] = {{127, 409}, {126, 922}, {111, 8614}, {112, 8101}, {64, 32716}, {0, 65535}, {-128, 65536}};
    for (const auto& row : rows)
        EXPECT_EQ(AnalyserFeed::oscilloscopeWindow(row.zoom), row.window) << int(row.zoom);
}

TEST(AnalyserFeed, SourceSelectsWhatTheRingHolds)
{
    const struct {
        int8_t source;
        float first, second; // ring[0], ring[1] for left 0, 1 and right 0.5
        int32_t writeIndex;
    } rows[] = {{0, 0.5f, 1.5f, 4}, {1, 0.0f, 1.0f, 4}, {2, 0.5f, 0.5f, 4}, {3, -7.0f, -7.0f, 0}};
    for (const auto& row : rows) {
        auto feed = std::make_unique<AnalyserFeed>();
        feed->setPage(AnalyserPage::Oscilloscope);
        feed->setHorizontalZoom(127);
        Block marker(2, -7.0f);
        marker.right.assign(2, 0.0f);
        feed->feed(marker.pair, 2);
        // The source changes after the marker block, and the write position carries on from 2
        // instead of starting again.
        feed->setSource(row.source);
        Block block(2);
        feed->feed(block.pair, 2);
        // The marker took ring[0] and ring[1], so this block lands in ring[2] and ring[3]. Source
        // 0 adds the channels: 0 + 0.5 and 1 + 0.5. Source 3 writes nothing and leaves the index
        // at 2.
        if (row.source <= 2) {
            EXPECT_FLOAT_EQ(feed->ring()[2].load(), row.first) << int(row.source);
            EXPECT_FLOAT_EQ(feed->ring()[3].load(), row.second) << int(row.source);
        } else {
            EXPECT_FLOAT_EQ(feed->ring()[2].load(), 0.0f); // untouched
            EXPECT_EQ(feed->writeIndex(), 2);
        }
    }
}

TEST(AnalyserFeed, FullScaleMonoSumsToTwo)
{
    auto feed = std::make_unique<AnalyserFeed>();
    feed->setPage(AnalyserPage::Oscilloscope);
    Block block(8);
    block.left.assign(8, 1.0f);
    block.right.assign(8, 1.0f);
    feed->feed(block.pair, 8);
    // The channels are added without halving, so the ring can hold values beyond 1.
    EXPECT_FLOAT_EQ(feed->ring()[5].load(), 2.0f);
}

TEST(AnalyserFeed, SpectrumGetsAWindowEvery2048FramesWhateverTheBlockSize)
{
    for (int32_t blockSize : {32, 100, 2048, 3000, 4096}) {
        auto feed = std::make_unique<AnalyserFeed>();
        feed->setPage(AnalyserPage::Spectrum);
        feed->setSource(AnalyserFeed::kSourceLeft);
        std::vector<float> window(AnalyserFeed::kSpectrumWindow);
        int32_t fed = 0;
        while (fed < 3 * 4096) {
            // The ramp starts at the running frame count, so each left sample equals its position
            // in the whole stream.
            Block block(blockSize, float(fed));
            feed->feed(block.pair, blockSize);
            // A window is due when the count of whole 2048s goes up. With blocks of 100, going
            // from 2000 to 2100 raises it from 0 to 1, and the window then holds frames 0 to 2047.
            const bool crossed = (fed + blockSize) / 2048 > fed / 2048;
            fed += blockSize;
            const Update update = feed->takeSpectrum(window.data());
            ASSERT_EQ(update, crossed ? Update::Window : Update::None) << blockSize << " at " << fed;
            if (update == Update::Window) {
                // The last full window that ended within this block.
                const int32_t end = fed / 2048 * 2048;
                EXPECT_FLOAT_EQ(window[0], float(end - 2048)) << blockSize;
                EXPECT_FLOAT_EQ(window[2047], float(end - 1)) << blockSize;
            }
        }
    }
}

TEST(AnalyserFeed, A4096FrameBlockWrapsTwiceAndHandsOverTheSecondWindow)
{
    auto feed = std::make_unique<AnalyserFeed>();
    feed->setPage(AnalyserPage::Spectrum);
    feed->setSource(AnalyserFeed::kSourceLeft);
    Block block(4096);
    feed->feed(block.pair, 4096);
    std::vector<float> window(AnalyserFeed::kSpectrumWindow);
    ASSERT_EQ(feed->takeSpectrum(window.data()), Update::Window);
    EXPECT_FLOAT_EQ(window[0], 2048.0f);
    EXPECT_FLOAT_EQ(window[2047], 4095.0f);
    EXPECT_EQ(feed->writeIndex(), 0);
    // One block hands over at most one window: frames 0 to 2047 are passed over for the newer
    // ones, and taking a window uses it up.
    EXPECT_EQ(feed->takeSpectrum(window.data()), Update::None);
}

TEST(AnalyserFeed, ClearingWhileFrozenEmptiesTheSpectrumAndKeepsItEmpty)
{
    auto feed = std::make_unique<AnalyserFeed>();
    feed->setPage(AnalyserPage::Spectrum);
    Block block(2048, 1.0f);
    feed->feed(block.pair, 2048);
    std::vector<float> window(AnalyserFeed::kSpectrumWindow);
    ASSERT_EQ(feed->takeSpectrum(window.data()), Update::Window);
    feed->setFreeze(true);
    feed->clear();
    feed->feed(block.pair, 2048);
    // A clear gets through although the feed is frozen, and it is reported once. The frozen blocks
    // after it write nothing, so the next call finds None and the ring stays at zero.
    EXPECT_EQ(feed->takeSpectrum(window.data()), Update::Cleared);
    for (int i = 0; i < 3; ++i)
        feed->feed(block.pair, 2048);
    EXPECT_EQ(feed->takeSpectrum(window.data()), Update::None);
    EXPECT_FLOAT_EQ(feed->ring()[100].load(), 0.0f);
}

TEST(AnalyserFeed, FeedingAllocatesNothing)
{
    auto feed = std::make_unique<AnalyserFeed>();
    Block block(4096);
    for (AnalyserPage page : {AnalyserPage::Spectrum, AnalyserPage::Oscilloscope}) {
        feed->setPage(page);
        // Counting covers just the feed and clear calls, because the test framework may allocate
        // for its own checks.
        countAllocations = true;
        for (int32_t frames = 32; frames <= 4096; frames *= 2)
            feed->feed(block.pair, frames);
        feed->clear();
        feed->feed(block.pair, 64);
        countAllocations = false;
    }
    EXPECT_EQ(allocations, 0);
    // Per page, eight sizes from 32 to 4096 and one more block after the clear make nine.
    EXPECT_EQ(feed->blocksFed(), 2u * 9u);
}

TEST(AnalyserFeed, NothingIsWrittenWithoutAnAnalyserPage)
{
    auto feed = std::make_unique<AnalyserFeed>();
    Block block(64, 3.0f);
    feed->feed(block.pair, 64);
    EXPECT_EQ(feed->blocksFed(), 0u);
    EXPECT_FLOAT_EQ(feed->ring()[0].load(), 0.0f);
    feed->setPage(AnalyserPage::Oscilloscope);
    // A null block or a negative length is turned away before it is counted, even with an analyser
    // page shown.
    feed->feed(nullptr, 64);
    feed->feed(block.pair, -1);
    EXPECT_EQ(feed->blocksFed(), 0u);
}

TEST(AnalyserIdle, HandsTheFeedToTheShownView)
{
    auto feed = std::make_unique<AnalyserFeed>();
    constexpr Color white{255, 255, 255, 255};
    SpectrumView spectrum(Rect{0, 0, 300, 120}, white);
    Oscilloscope scope(Rect{0, 0, 300, 120}, white, Color{0, 0, 0, 255});
    AnalyserIdle idle;
    Block loud(2048);
    loud.left.assign(2048, 0.0f);
    for (int32_t i = 0; i < 2048; ++i)
        loud.left[size_t(i)] = i % 2 ? 1.0f : -1.0f; // the top bin

    feed->setPage(AnalyserPage::Spectrum);
    feed->feed(loud.pair, 2000);
    // Lowers the flag first, so that a dirty view further down can only come from the steps.
    spectrum.setDirty(false);
    EXPECT_FALSE(idle.step(*feed, &spectrum, nullptr)); // no full window yet
    // 2000 frames were 48 short of a window; these 100 complete it and leave 52 in the next.
    feed->feed(loud.pair, 100);
    EXPECT_TRUE(idle.step(*feed, &spectrum, nullptr));
    EXPECT_TRUE(spectrum.isDirty());
    EXPECT_NE(spectrum.analysis().windowed()[1000], 0.0f);
    feed->clear();
    // Ten frames are far from a full window, yet they are enough for the clear to reach the view.
    feed->feed(loud.pair, 10);
    EXPECT_TRUE(idle.step(*feed, &spectrum, nullptr));
    EXPECT_EQ(spectrum.analysis().windowed()[1000], 0.0f);

    feed->setPage(AnalyserPage::Oscilloscope);
    feed->setHorizontalZoom(127);
    feed->feed(loud.pair, 1000);
    scope.setDirty(false);
    EXPECT_TRUE(idle.step(*feed, nullptr, &scope));
    EXPECT_TRUE(scope.isDirty());
    EXPECT_EQ(feed->window(), 409);
    // 52 + 10 + 1000 = 1062, which is 244 modulo 409. Neither the clear, the page change nor the
    // shorter window sets the index back to zero.
    EXPECT_EQ(feed->writeIndex(), (2100 % 2048 + 10 + 1000) % 409); // the index carries over
    EXPECT_EQ(scope.scan(), 300);
    EXPECT_FALSE(idle.step(*feed, nullptr, &scope)); // nothing new
}

// The synth renders on an audio thread while the editor's idle thread switches pages, zooms,
// freezes, clears, hands the feed to the views and draws them: every value the two share is
// atomic, so the race detector stays quiet.
TEST(AnalyserFeedThreads, RenderingAudioThreadBesideAnIdlingEditor)
{
    auto synth = std::make_unique<Synth>(nullptr);
    synth->setSampleRate(44100.0f);
    synth->setBlockSize(512);
    synth->resume();
    AnalyserFeed& feed = synth->analyserFeed();
    std::atomic<bool> stop{false};
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};

    std::atomic<int> rendered{0};
    // The thread uses the synth, the outputs and the counters by reference, so it must be joined
    // before they go out of scope.
    std::thread audio([&] {
        for (int block = 0; !stop.load(); ++block) {
            // Lengths cycle from 64 to 448 in steps of 64, within the 512 samples of each output.
            synth->processReplacing(nullptr, outputs, 64 + (block % 7) * 64);
            rendered.fetch_add(1);
        }
    });
    constexpr Color white{255, 255, 255, 255};
    SpectrumView spectrum(Rect{0, 0, 300, 120}, white);
    Oscilloscope scope(Rect{0, 0, 300, 120}, white, Color{0, 0, 0, 255});
    DrawContext context(Rect{0, 0, 300, 120}, nullptr);
    AnalyserIdle idle;
    int dirtySteps = 0;
    // Idle until both sides have run a while and the views have been fed.
    for (int step = 0; step < 300 || rendered.load() < 300 || dirtySteps == 0; ++step) {
        const bool showSpectrum = step % 100 < 50;
        feed.setPage(showSpectrum ? AnalyserPage::Spectrum : AnalyserPage::Oscilloscope);
        // Sweeps the whole signed range, since step 128 becomes -128.
        feed.setHorizontalZoom(int8_t(step));
        feed.setFreeze(step % 40 == 39);
        if (step % 25 == 0)
            feed.clear();
        if (idle.step(feed, showSpectrum ? &spectrum : nullptr, showSpectrum ? nullptr : &scope))
            ++dirtySteps;
        if (showSpectrum && spectrum.isDirty())
            spectrum.draw(context);
        if (!showSpectrum && scope.isDirty())
            scope.draw(context);
        // EXPECT, not ASSERT: an early return would destroy a thread that is still joinable, which
        // terminates the process.
        EXPECT_LE(feed.window(), AnalyserFeed::kRingSize);
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(feed.blocksFed(), 0u);
}

} // namespace
} // namespace orvan
