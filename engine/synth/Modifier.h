#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvan {

// A modifier byte plus a modulation sum scaled to -127..127.
inline int32_t modifierAmount(int8_t byte, float sum)
{
    const float scaled = std::clamp(sum * 127.99f, -1.0e6f, 1.0e6f);
    return std::clamp(static_cast<int32_t>(byte) + static_cast<int32_t>(scaled), -127, 127);
}

// Moves a 0..1 value toward 0 (m < 0) or toward 1 (m > 0) by |m| / 127 of the way.
inline float modify(float v, int32_t m, bool active)
{
    if (!active || m == 0)
        return v;
    const float x = static_cast<float>(m) / 127.0f;
    return m < 0 ? v * (1.0f + x) : v + x * (1.0f - v);
}

// Velocity sensitivity s (-1..1) at velocity v (0..1).
inline float velocityFactor(float s, float v) { return s > 0.0f ? 1.0f + s * (v - 1.0f) : 1.0f + s * v; }

// velocityFactor with the test on s made once: v - 0 is v, so the factor is the same to the bit.
struct VelocitySensitivity {
    float s = 0.0f;
    float offset = 0.0f;

    static VelocitySensitivity of(float s) { return {s, s > 0.0f ? 1.0f : 0.0f}; }
    float at(float v) const { return 1.0f + s * (v - offset); }
};

} // namespace orvan
