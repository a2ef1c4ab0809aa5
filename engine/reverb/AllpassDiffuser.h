#pragma once

#include <cstdint>

namespace orvan {

// A Schroeder allpass of 10..1000 samples with its buffer inside the object.
class AllpassDiffuser {
public:
    static constexpr int32_t kMinLength = 10;
    static constexpr int32_t kMaxLength = 1000;

    AllpassDiffuser();

    void setDelay(int32_t n);
    void setGain(float g);
    // The output is the input or lies apart from it.
    void process(const float* input, float* output, int32_t frames);
    void clear();

    int32_t length() const { return length_; }
    float gain() const { return gain_; }
    bool clean() const { return clean_; }

private:
    float buffer_[kMaxLength];
    float gain_ = -0.5f;
    int32_t length_ = 200;
    int32_t position_ = 0;
    bool clean_ = true;
};

} // namespace orvan
