#pragma once

#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// "limiter": a look-ahead peak limiter on a 1,024-sample ring, written over the destination.
// The output is the input delayed by the look-ahead and scaled so that no sample leaves it
// above the ceiling.
class Limiter : public Module {
public:
    static constexpr int32_t kRingSize = 1024;
    enum Parameter : int32_t { kCeiling = 0, kAttack, kRelease, kParameterCount };

    Limiter();

    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    bool setSampleRate(float rate) override;
    void setParameter(int32_t index, float value) override;

    // Look-ahead in samples: the attack's time constant. The ring delays by this modulo its
    // size, a full ring at 0.
    int32_t lookAhead() const { return lookAhead_.load(std::memory_order_relaxed); }

private:
    static constexpr int32_t kChunk = 256;
    // One chunk's envelope (the levels before the chain) and delayed samples.
    struct Chunk {
        float envelope[kChunk];
        float delayed[2][kChunk];
    };

    void updateAttack();
    void updateRelease();
    void writeRing(int32_t at, const float* left, const float* right, int32_t n);
    void readRing(int32_t at, Chunk& to, int32_t offset, int32_t n) const;
    // The levels of n samples into to; true when every one is the ceiling.
    static bool levels(const float* left, const float* right, float ceiling, float* to, int32_t n);
    static void scaled(const Chunk& c, float ceiling, float* left, float* right, int32_t n);

    std::atomic<float> attackCoefficient_{0.0f};
    std::atomic<float> releaseCoefficient_{0.0f};
    std::atomic<int32_t> lookAhead_{0};
    int32_t counter_ = 0;
    float heldPeak_ = 0.0f;
    float envelope_ = 0.0f;
    int32_t write_ = 0;
    float ring_[2][kRingSize] = {};
};

} // namespace orvan
