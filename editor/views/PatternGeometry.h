#pragma once

#include "gui/Color.h"

#include <algorithm>
#include <cstdint>

namespace orvan {

// What the arpeggiator and trance-gate pattern views share: the step limits, the swing
// divisor of a step-length index and the loop-start marker's shape.
namespace pattern {

constexpr int32_t kMaxSteps = 32;
constexpr int32_t kMarkerStrip = 8; // pixels above the rows: step and loop-start markers
constexpr int32_t kMarkerEvery = 4;

inline int32_t clampSteps(int32_t steps) { return std::clamp(steps, 1, kMaxSteps); }

// Swing divisor by the step-length index: 1/32 steps (index 1) swing by 4, 1/16 (2) by 2.
inline int32_t swingDivisor(int32_t stepLengthIndex)
{
    constexpr int32_t table[] = {0, 4, 2};
    return stepLengthIndex >= 0 && stepLengthIndex < 3 ? table[stepLengthIndex] : 0;
}

// Whether step i is drawn late by the shuffle (the off-beat of each period).
inline bool isShuffled(int32_t step, int32_t offset, int32_t period)
{
    return offset != 0 && period > 0 && step % period == period / 2;
}

inline uint32_t packColor(Color c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

inline Color withAlpha(Color c, int32_t alpha)
{
    c.a = uint8_t(std::clamp(alpha, 0, 255));
    return c;
}

// The loop-start marker: a flag from step `loopStart` pointing right, in view coordinates.
inline void loopMarker(float* points, int32_t loopStart, float stepWidth)
{
    const float a = float(loopStart) * stepWidth;
    const float b = a + std::max(stepWidth / 2.0f - 6.0f, 0.0f);
    const float shape[10] = {a, 0.0f, b, 0.0f, b + 6.0f, 3.5f, b, 7.0f, a, 7.0f};
    std::copy(shape, shape + 10, points);
}

} // namespace pattern
} // namespace orvan
