#pragma once

#include <cstdint>

namespace orvan {

// A direct-form-II second-order filter. A redesign keeps the previous coefficients and
// states, and the next block crossfades from the old filter to the new one.
class CrossfadeBiquad {
public:
    static constexpr int32_t kHold = 10;     // samples taken from the old set alone
    static constexpr int32_t kMaxFade = 30;  // longest crossfade after those
    static constexpr float kPi = 3.1415927f;

    void setSampleRate(float sampleRate);
    float sampleRate() const { return sampleRate_; }

    // q is the damping 1/Q.
    void designLowpass(float frequency, float q);
    void designHighpass(float frequency, float q);
    void process(const float* input, float* output, int32_t frames);
    // a.process(inputA, outputA, frames) and b.process(inputB, outputB, frames), with the same
    // bits; the two filters share a vector while neither crossfades.
    static void processPair(CrossfadeBiquad& a, CrossfadeBiquad& b, const float* inputA, const float* inputB,
                            float* outputA, float* outputB, int32_t frames);
    void clear();

    bool fading() const { return fading_; }

    struct Set {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, f1 = 0.0f, f2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
    };
    const Set& current() const { return current_; }
    const Set& old() const { return old_; }

private:
    void beginRedesign();
    float warped(float frequency) const;
    static void run(Set& set, const float* input, float* output, int32_t frames);
    static void runPair(Set& a, Set& b, const float* inputA, const float* inputB, float* outputA, float* outputB,
                        int32_t frames);

    Set current_;
    Set old_;
    float sampleRate_ = 44100.0f;
    float inverseRate_ = 1.0f / 44100.0f;
    bool fading_ = false;
    float scratch_[kHold + kMaxFade] = {};
};

} // namespace orvan
