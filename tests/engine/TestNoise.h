#pragma once

#include <cstdint>
#include <vector>

namespace orvan::enginetest {

// n samples of repeatable white noise in [-1, 1), from a linear congruential generator.
inline std::vector<float> noise(size_t n, uint32_t seed)
{
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

} // namespace orvan::enginetest
