#pragma once

#include <cstdint>

namespace orvan {

// The platform runtime's standard generator (state x 214013 + 2531011, result bits 16..30).
// The reverb derives its comb and allpass lengths from this exact sequence, so it carries
// the generator itself; each user seeds its own local instance.
class RuntimeRandom {
public:
    static constexpr int32_t kMax = 32767;

    explicit RuntimeRandom(uint32_t seed) : state_(seed) {}

    int32_t next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};

} // namespace orvan
