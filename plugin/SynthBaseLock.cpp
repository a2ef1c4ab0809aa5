#include "plugin/SynthBase.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvan {

// Mutes the outputs and waits (bounded) until every gain has faded, then closes the block
// gate, which waits until no block is running. While suspended only the gate is closed.
void SynthBase::lockAudio()
{
    if (running_) {
        mute_.store(true);
        int64_t limitMs = 10;
        if (sampleRate_ > 0.0f && stride_ > 0)
            limitMs = std::max<int64_t>(10, static_cast<int64_t>(stride_ / sampleRate_ * 1000.0f));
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
