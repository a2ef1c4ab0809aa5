#pragma once

#include "engine/effects/UnitMath.h"

#include <cmath>

namespace orvan {

// Shared by the gate and the compressor: a 0..1 time value in seconds, and the one-pole
// coefficient that covers 99% of a step in that time.

// A value below 0 (a negative preset byte) counts as 0, so no time is negative.
inline float unitTime(float p)
{
    p = clampToRange(p, 0.0f, 1.0f);
    return p * p * p * 1.499f + 0.001f;
}

// 1 - 0.01^(1 / samples); the base is the single-precision 0.01.
inline float stepCoefficient(float seconds, float rate)
{
    return static_cast<float>(1.0 - std::pow(static_cast<double>(0.01f), 1.0 / (static_cast<double>(seconds) * rate)));
}

// 10^((1 - p) x -2.4): 0.004 at 0, 1 at 1.
inline float unitThreshold(float p) { return static_cast<float>(std::pow(10.0, static_cast<double>((1.0f - p) * -2.4f))); }

} // namespace orvan
