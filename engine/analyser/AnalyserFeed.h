#pragma once

#include <atomic>
#include <cstdint>

namespace orvan {

// Which analyser the editor shows; the feed does nothing for None.
enum class AnalyserPage : int32_t { None = -1, Spectrum = 0, Oscilloscope = 1 };

// The hand-over of the finished output blocks from the audio thread to the editor's
// analysers. One producer (the audio thread, feed) and one consumer (the editor's idle
// step); every shared value is an atomic, nothing waits and nothing allocates.
//
// The ring holds the last window of output (its first `window()` samples, overwritten from
// left to right); the oscilloscope draws it as it stands. Each time the ring wraps while
// the spectrum is shown, its window is copied to a snapshot under a sequence count, so the
// consumer either takes a whole window or sees that it was replaced during the copy.
class AnalyserFeed {
public:
    static constexpr int32_t kRingSize = 65536;
    static constexpr int32_t kSpectrumWindow = 2048;
    static constexpr int8_t kSourceSum = 0, kSourceLeft = 1, kSourceRight = 2;

    // Samples shown by the oscilloscope for a horizontal zoom byte: 409 at 127, 65,535 at 0.
    static int32_t oscilloscopeWindow(int8_t zoom);

    // Audio thread, once per finished block.
    void feed(const float* const* pair, int32_t frames);

    // Editor side.
    void setPage(AnalyserPage page) { page_.store(int32_t(page), std::memory_order_relaxed); }
    AnalyserPage page() const { return AnalyserPage(page_.load(std::memory_order_relaxed)); }
    void setSource(int8_t source) { source_.store(source, std::memory_order_relaxed); }
    void setHorizontalZoom(int8_t zoom) { zoom_.store(zoom, std::memory_order_relaxed); }
    void setFreeze(bool freeze) { freeze_.store(freeze, std::memory_order_relaxed); }
    // Zeroes the ring; the spectrum is emptied by the next block.
    void clear();

    enum class SpectrumUpdate { None, Window, Cleared };
    // Consumer only: a new window copied to out (kSpectrumWindow floats), a clear, or nothing
    // new (also when the window was replaced during the copy: the next call takes it).
    SpectrumUpdate takeSpectrum(float* out);

    const std::atomic<float>* ring() const { return ring_; }
    int32_t window() const { return window_.load(std::memory_order_relaxed); }
    int32_t writeIndex() const { return writeIndex_.load(std::memory_order_relaxed); }
    // Counts the blocks fed; the consumer redraws the oscilloscope when it moved.
    uint32_t blocksFed() const { return blocks_.load(std::memory_order_acquire); }

private:
    void writeSamples(const float* const* pair, int8_t source, int32_t at, int32_t offset, int32_t n);
    void publishSnapshot(bool cleared);

    std::atomic<float> ring_[kRingSize] = {};
    std::atomic<float> snapshot_[kSpectrumWindow] = {};
    std::atomic<uint32_t> sequence_{0}; // odd while the snapshot is written
    std::atomic<bool> snapshotCleared_{false};
    uint32_t taken_ = 0; // consumer's last taken sequence

    std::atomic<int32_t> writeIndex_{0};
    std::atomic<int32_t> window_{kRingSize};
    std::atomic<uint32_t> blocks_{0};
    std::atomic<int32_t> page_{int32_t(AnalyserPage::None)};
    std::atomic<int8_t> source_{kSourceSum};
    std::atomic<int8_t> zoom_{0};
    std::atomic<bool> freeze_{false};
    std::atomic<bool> clearRequested_{false};
};

} // namespace orvan
