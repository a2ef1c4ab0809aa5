/*
 * Moves output samples from the audio thread to the editor without a lock. feed splits a block at
 * the end of the current window and writes it into the ring; a full spectrum window goes through
 * publishSnapshot to takeSpectrum, which discards its copy if the sequence count moved meanwhile.
 * A clear is requested on the editor side and completed by feed, so the snapshot keeps a single
 * writer.
 */
#include "engine/analyser/AnalyserFeed.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;

// The zoom law's constants are single-precision values evaluated in double precision.
constexpr double kInverse127 = double(0.007874016f);
constexpr double kZoomSpan = double(0.99375f);
constexpr double kZoomFloor = double(0.00625f);
} // namespace

int32_t AnalyserFeed::oscilloscopeWindow(int8_t zoom)
{
    // Zoom 127 leaves only the floor: 0.00625 x 65536 = 409.6, cut to 409. A negative zoom gives a
    // fraction above 1, which the minimum below holds at the ring size.
    const double fraction = (127 - int32_t(zoom)) * kInverse127 * kZoomSpan + kZoomFloor;
    return int32_t(std::min(std::trunc(fraction * kRingSize), double(kRingSize)));
}

// The caller keeps at + n within the ring and offset + n within the block. The default case is the
// right channel, as feed lets only the three known sources through.
void AnalyserFeed::writeSamples(const float* const* pair, int8_t source, int32_t at, int32_t offset, int32_t n)
{
    const float* left = pair[0] + offset;
    const float* right = pair[1] + offset;
    std::atomic<float>* out = ring_ + at;
    switch (source) {
    case kSourceSum:
        for (int32_t i = 0; i < n; ++i)
            out[i].store(left[i] + right[i], relaxed);
        break;
    case kSourceLeft:
        for (int32_t i = 0; i < n; ++i)
            out[i].store(left[i], relaxed);
        break;
    default:
        for (int32_t i = 0; i < n; ++i)
            out[i].store(right[i], relaxed);
        break;
    }
}

void AnalyserFeed::publishSnapshot(bool cleared)
{
    // An odd count marks the window being written; the acquiring increment keeps the window's
    // stores after it (a read-modify-write in place of a fence, which ThreadSanitizer can follow).
    const uint32_t start = sequence_.fetch_add(1, std::memory_order_acquire);
    snapshotCleared_.store(cleared, relaxed);
    if (!cleared)
        for (int32_t i = 0; i < kSpectrumWindow; ++i)
            snapshot_[i].store(ring_[i].load(relaxed), relaxed);
    // A plain store is enough: only this method changes the count, since takeSpectrum adds 0.
    sequence_.store(start + 2, std::memory_order_release);
}

void AnalyserFeed::feed(const float* const* pair, int32_t frames)
{
    const auto page = AnalyserPage(page_.load(relaxed));
    if (page != AnalyserPage::Spectrum && page != AnalyserPage::Oscilloscope)
        return;
    if (!pair || !pair[0] || !pair[1] || frames <= 0)
        return;

    const bool spectrum = page == AnalyserPage::Spectrum;
    const int32_t window = spectrum ? kSpectrumWindow : oscilloscopeWindow(zoom_.load(relaxed));
    window_.store(window, relaxed);
    // On the oscilloscope page a clear request stays pending until a spectrum block comes.
    const bool clearing = spectrum && clearRequested_.load(relaxed);

    if (!freeze_.load(relaxed)) {
        const int8_t source = source_.load(relaxed);
        const bool writes = source == kSourceSum || source == kSourceLeft || source == kSourceRight;
        int32_t index = writeIndex_.load(relaxed);
        // A page or zoom change can shrink the window below the saved index; starting again at 0
        // keeps window - index positive.
        if (index >= window || index < 0)
            index = 0;
        // With window 2048, index 1800 and 512 frames, 248 samples fill the window and publish it,
        // then 264 go in from index 0. An unknown source writes nothing.
        for (int32_t done = 0; done < frames && writes;) {
            const int32_t n = std::min(frames - done, window - index);
            writeSamples(pair, source, index, done, n);
            done += n;
            index += n;
            if (index >= window) {
                index = 0;
                if (spectrum && !clearing)
                    publishSnapshot(false);
            }
        }
        writeIndex_.store(index, relaxed);
    }

    // Outside the freeze test, so a frozen display can still be cleared.
    if (clearing) {
        for (int32_t i = 0; i < window; ++i)
            ring_[i].store(0.0f, relaxed);
        clearRequested_.store(false, relaxed);
        publishSnapshot(true);
    }
    // Pairs with the acquire in blocksFed: a reader that sees the new count also sees this block's
    // ring samples.
    blocks_.fetch_add(1, std::memory_order_release);
}

void AnalyserFeed::clear()
{
    for (auto& sample : ring_)
        sample.store(0.0f, relaxed);
    // A feed running at the same time may write samples after the zeroing; the flag makes the next
    // spectrum block zero its window again.
    clearRequested_.store(true, relaxed);
}

AnalyserFeed::SpectrumUpdate AnalyserFeed::takeSpectrum(float* out)
{
    const uint32_t before = sequence_.load(std::memory_order_acquire);
    if ((before & 1u) || before == taken_)
        return SpectrumUpdate::None;
    const bool cleared = snapshotCleared_.load(relaxed);
    if (!cleared)
        for (int32_t i = 0; i < kSpectrumWindow; ++i)
            out[i] = snapshot_[i].load(relaxed);
    // The releasing read-modify-write keeps the window's loads before the second look at the count.
    if (sequence_.fetch_add(0, std::memory_order_release) != before)
        return SpectrumUpdate::None;
    // Set only after a whole copy, so a failed one is tried again; out may then hold mixed
    // samples.
    taken_ = before;
    return cleared ? SpectrumUpdate::Cleared : SpectrumUpdate::Window;
}

} // namespace orvan
