#pragma once

#include "engine/effects/UnitMath.h"

#include <cstdint>

namespace orvan {

// A circular buffer of samples with a fractional read, a gliding delay and the damping and
// low-cut states of an echo line. y(n) below is the sample written n writes ago.
class DelayLine {
public:
    DelayLine() = default;
    ~DelayLine();
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    // Keeps an existing buffer of the same length; otherwise allocates `length` zeroed samples.
    // False when no buffer exists afterwards (the length is then 0).
    bool allocate(int32_t length);
    void free();
    // Zeroes the samples and the filter states.
    void clear();

    // Target delay in samples, limited to 0..length. The current delay jumps to it when
    // `immediate` or on the first call after allocation; otherwise glide() moves it there.
    void setDelay(float samples, bool immediate)
    {
        target_ = clampToRange(samples, 0.0f, static_cast<float>(length_));
        if (immediate || !initialised_)
            current_ = target_;
        initialised_ = true;
    }
    void glide() { current_ += (target_ - current_) * glideCoefficient_; }

    // y(N+1) + (1 - frac) (y(N) - y(N+1)) for N = trunc(delay), delay limited to 0..length.
    float read(float delay) const
    {
        if (!buffer_)
            return 0.0f;
        const float d = clampToRange(delay, 0.0f, static_cast<float>(length_));
        const int32_t n = static_cast<int32_t>(d);
        const float a = sampleAgo(n);
        const float b = sampleAgo(n + 1);
        return b + (1.0f - (d - static_cast<float>(n))) * (a - b);
    }
    float readCurrent() const { return read(current_); }
    // Stores x at the write position and advances it.
    void write(float x)
    {
        if (!buffer_)
            return;
        buffer_[position_] = x;
        if (++position_ >= length_)
            position_ = 0;
    }

    // n samples of a swept line: per sample the target delay becomes targets[i] (as
    // setDelay(targets[i], false) sets it), the current delay glides toward it, the echo read
    // there is added to echoes[i], and inputs[i] + feedback x echo is written.
    void sweep(const float* targets, const float* inputs, float* echoes, int32_t n);

    // One echo sample: glide, read at the current delay, high damping, then low cut.
    float echo();

    bool hasBuffer() const { return buffer_ != nullptr; }
    int32_t length() const { return length_; }
    float targetDelay() const { return target_; }
    float currentDelay() const { return current_; }
    float feedback() const { return feedback_; }
    void setFeedback(float x) { feedback_ = x; }
    void setGlideCoefficient(float x) { glideCoefficient_ = x; }
    void setLowCutCoefficient(float x) { lowCutCoefficient_ = x; }
    void setDampingCoefficient(float x) { dampingCoefficient_ = x; }

private:
    float sampleAgo(int32_t n) const
    {
        int32_t i = position_ - n;
        while (i < 0)
            i += length_;
        return buffer_[i];
    }

    int32_t position_ = 0;
    float* buffer_ = nullptr;
    float lowState_ = 0.0f;
    float dampState_ = 0.0f;
    float target_ = 0.0f;
    float current_ = 0.0f;
    float feedback_ = 0.0f;
    float glideCoefficient_ = 1.0f;
    float lowCutCoefficient_ = 0.0f;
    float dampingCoefficient_ = 0.0f;
    int32_t length_ = 0;
    bool initialised_ = false;
};

} // namespace orvan
