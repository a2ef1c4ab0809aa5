#pragma once

#include "engine/reverb/SineLfo.h"

#include <cstdint>
#include <memory>

namespace orvan {

namespace moddelay {
struct Stretch;
}

// A stereo pair of delay lines with cross-coupled, damped, inverted feedback whose read
// positions are swept by two sine LFOs.
class ModulatedDelay {
public:
    static constexpr int32_t kLineLength = 34000;
    // The read position may lie this far behind the write position at most.
    static constexpr int32_t kMaxDepth = kLineLength - 1000;

    ModulatedDelay();

    bool valid() const { return memory_ != nullptr; }

    void setSampleRate(float rate);
    void setDelays(float msA, float msB);
    void setModRates(float a, float b);
    void setModDepths(float a, float b);
    void setFeedback(float damping, double perSampleDecay);
    void clear();
    void process(const float* inputA, const float* inputB, float* outputA, float* outputB, int32_t frames);

    float sampleRate() const { return rate_; }
    int32_t delayA() const { return delayA_; }
    int32_t delayB() const { return delayB_; }
    int32_t periodA() const { return periodA_; }
    int32_t periodB() const { return periodB_; }
    int32_t depthA() const { return depthA_; }
    int32_t depthB() const { return depthB_; }
    float gainA() const { return gainA_; }
    float gainB() const { return gainB_; }

private:
    void updateDerived();
    void stepOffsets(float* offsets, int32_t count);
    static void runLines(const moddelay::Stretch& t, const int32_t* rows, const float* parts, int32_t run, float k1,
                         float k2, float gA, float gB, float& zA, float& zB);
    static void readPositions(const float* offsets, int32_t wA, int32_t wB, int32_t* rows, float* parts,
                              int32_t count);

    std::unique_ptr<float[]> memory_; // line A then line B, kLineLength + 1 samples each
    float* lineA_ = nullptr;
    float* lineB_ = nullptr;
    int32_t writeA_ = 1, writeB_ = 1;
    int32_t delayA_ = 0, delayB_ = 0;
    int32_t periodA_ = 90, periodB_ = 120;
    double omegaA_ = 0.0, omegaB_ = 0.0;
    int32_t depthA_ = 110, depthB_ = 90;
    float halfA_ = 55.0f, halfB_ = 45.0f;
    float modA_ = 0.0f, modB_ = 0.0f;
    float gainA_ = 0.6f, gainB_ = 0.6f;
    float k1_ = 1.0f, k2_ = 0.0f;
    float dampA_ = 0.0f, dampB_ = 0.0f;
    float rate_ = 44100.0f;
    SineLfo lfoA_;
    SineLfo lfoB_;
};

} // namespace orvan
