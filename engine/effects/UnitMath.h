#pragma once

#include <cstdint>

namespace orvan {

// Parameter values reach the units from signed preset bytes plus modulation, so they can lie
// outside the range a unit expects; these conversions never leave the range (NaN maps to lo).

inline int32_t truncToRange(float x, int32_t lo, int32_t hi)
{
    if (!(x > static_cast<float>(lo)))
        return lo;
    if (x >= static_cast<float>(hi))
        return hi;
    return static_cast<int32_t>(x);
}

inline float clampToRange(float x, float lo, float hi)
{
    if (!(x > lo))
        return lo;
    return x < hi ? x : hi;
}

} // namespace orvan
