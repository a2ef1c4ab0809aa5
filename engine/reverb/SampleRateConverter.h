#pragma once

#include "engine/reverb/CrossfadeBiquad.h"

#include <cstdint>
#include <memory>

namespace orvan {

// Converts one channel between two rates by Catmull-Rom interpolation, low-pass filtered
// first when the rate goes down. The output side adds into its destination through a small
// ring that absorbs the varying number of samples per block.
class SampleRateConverter {
public:
    static constexpr int32_t kKept = 4;
    static constexpr double kStartPosition = 2.0;

    void setSourceRate(float rate);
    void setTargetRate(float rate);
    void enable() { enabled_ = true; }
    bool enabled() const { return enabled_; }

    bool allocate(int32_t largestSource, int32_t largestTarget);
    void clear();

    // Returns the number of destination samples written.
    int32_t convert(const float* source, float* destination, int32_t n);
    // a.convert(sourceA, destinationA, n) and b.convert(sourceB, destinationB, n), with the same
    // bits; returns a's count. Two converters set up alike share their filters' vector.
    static int32_t convertPair(SampleRateConverter& a, SampleRateConverter& b, const float* sourceA,
                               const float* sourceB, float* destinationA, float* destinationB, int32_t n);
    // Converts n source samples into the ring and adds m ring samples into the destination.
    void convertAdd(const float* source, int32_t n, float* destination, int32_t m);
    // a.convertAdd(sourceA, n, destinationA, m) and b.convertAdd(sourceB, n, destinationB, m),
    // with the same bits; two converters on the same course share their positions.
    static void convertAddPair(SampleRateConverter& a, SampleRateConverter& b, const float* sourceA,
                               const float* sourceB, int32_t n, float* destinationA, float* destinationB, int32_t m);

    float sourceRate() const { return sourceRate_; }
    float targetRate() const { return targetRate_; }
    double step() const { return step_; }
    double position() const { return position_; }
    int32_t latency() const { return latency_; }

private:
    void configure();
    bool passThrough() const { return !enabled_ || sourceRate_ == targetRate_; }
    // Fills the history after the kept samples and returns how many outputs it gives.
    int32_t fill(const float* source, int32_t n, int32_t limit);
    int32_t outputCount(int32_t n, int32_t limit) const;
    // The outputs of the n source samples in the history, into destination.
    int32_t convertFilled(int32_t n, float* destination);
    // The next count outputs from the position on, into out; the position moves on.
    void interpolate(double& position, int32_t count, float* out) const;
    // After count outputs of n source samples: the position and the kept samples move on.
    void finish(double start, int32_t count, int32_t n);
    void advanceWrite(int32_t count, int32_t first);
    void take(float* destination, int32_t m);
    // Set up alike and at the same point: the same positions lie ahead of both.
    bool sameCourse(const SampleRateConverter& other) const;
    void resetRing();

    bool enabled_ = false;
    float sourceRate_ = 44100.0f;
    float targetRate_ = 44100.0f;
    double step_ = 1.0;
    double position_ = kStartPosition;
    std::unique_ptr<float[]> history_;
    int32_t historyCapacity_ = 0;
    int32_t largestSource_ = 0;
    int32_t largestTarget_ = 0;
    std::unique_ptr<float[]> ring_;
    int32_t ringCapacity_ = 0;
    int32_t ringSize_ = 0;
    int32_t latency_ = 5;
    int32_t readPosition_ = 0;
    int32_t writePosition_ = 0;
    CrossfadeBiquad filter_;
};

} // namespace orvan
