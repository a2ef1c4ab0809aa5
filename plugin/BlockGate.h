#pragma once

#include <atomic>
#include <cstdint>

namespace orvan {

// The hand-over between the audio thread's blocks and the other threads that rebuild the
// engine. The audio thread never waits: while another thread is inside it skips its
// blocks. A thread that enters waits until no block is running, so once enter returns no
// block runs beside it.
class BlockGate {
public:
    // Audio thread, at the start of a block: false while another thread is inside.
    bool tryBegin();
    // Audio thread, at the end of a block that tryBegin let through.
    void endBlock();

    // Other threads, always in pairs around their work.
    void enter();
    void leave();
    struct Hold {
        explicit Hold(BlockGate& gate) : gate_(gate) { gate_.enter(); }
        ~Hold() { gate_.leave(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        BlockGate& gate_;
    };

    void setSampleRate(float rate) { sampleRate_.store(rate, std::memory_order_relaxed); }
    void setBlockSize(int32_t frames) { blockSize_.store(frames, std::memory_order_relaxed); }
    float sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    int32_t blockSize() const { return blockSize_.load(std::memory_order_relaxed); }

    int32_t inside() const { return inside_.load(); }
    bool acknowledged() const { return acknowledged_.load(); }
    bool blockRunning() const { return blockRunning_.load(); }

private:
    std::atomic<float> sampleRate_{44100.0f};
    std::atomic<int32_t> blockSize_{1024};
    std::atomic<int32_t> inside_{0};
    std::atomic<bool> acknowledged_{false};
    std::atomic<bool> blockRunning_{false};
};

} // namespace orvan
