#include "plugin/SynthBase.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvan {

namespace {

// The fade lasts about a block; a host that keeps its blocks long, or stops calling process
// while resumed, holds the caller no longer than this.
constexpr int64_t kShortestFadeWaitMs = 10;
constexpr int64_t kLongestFadeWaitMs = 50;

} // namespace

// Mutes the outputs and waits (bounded) until every gain has faded, then closes the block
// gate, which waits until no block is running. While suspended, or on the thread that runs
// process (no block can run to fade), only the gate is closed.
void SynthBase::lockAudio()
{
    const bool onProcessThread = processThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    if (running_ && !onProcessThread) {
        mute_.store(true);
        int64_t limitMs = kShortestFadeWaitMs;
        if (sampleRate_ > 0.0f && stride_ > 0)
            limitMs = std::clamp<int64_t>(static_cast<int64_t>(stride_ / sampleRate_ * 1000.0f), kShortestFadeWaitMs,
                                          kLongestFadeWaitMs);
        const auto start = std::chrono::steady_clock::now();
        const auto limit = std::chrono::milliseconds(limitMs);
        for (;;) {
            bool faded = true;
            for (int i = 0; i < description_.numOutputs; ++i)
                faded = faded && currentGain_[i].load() <= kGainThreshold;
            if (faded || std::chrono::steady_clock::now() - start >= limit)
                break;
            std::this_thread::yield();
        }
    }
    gate_.enter();
}

void SynthBase::unlockAudio()
{
    mute_.store(false);
    gate_.leave();
}

} // namespace orvan
