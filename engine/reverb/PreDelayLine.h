#pragma once

#include <cstdint>
#include <memory>

namespace orvan {

// A plain delay of 0..capacity samples. Lengths 0 and 1 both delay by one sample.
class PreDelayLine {
public:
    explicit PreDelayLine(int32_t capacity);

    bool valid() const { return buffer_ != nullptr; }
    int32_t capacity() const { return capacity_; }
    int32_t length() const { return length_; }
    int32_t position() const { return position_; }

    void setLength(int32_t n);
    void process(const float* input, float* output, int32_t frames);
    void clear();

private:
    int32_t period() const { return length_ > 1 ? length_ : 1; }

    std::unique_ptr<float[]> buffer_;
    int32_t capacity_;
    int32_t length_;
    int32_t position_ = 0;
    int32_t written_ = 0; // samples beyond this index are known to be zero
};

} // namespace orvan
