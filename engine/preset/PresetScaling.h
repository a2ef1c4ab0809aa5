#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvan {

// How the engine turns preset bytes into unit values.
constexpr float kByteScale = 0.007874016f; // 1/127 in single precision

inline float byteUnit(int8_t b) { return static_cast<float>(b) * kByteScale; }
// Limits x to 0..1 without a branch.
inline float clamp01(float x) { return (std::fabs(x) + 1.0f - std::fabs(x - 1.0f)) * 0.5f; }
inline float bipolar(float x) { return (std::clamp(x, -1.0f, 1.0f) + 1.0f) * 0.5f; }
// An equaliser band's 16-bit gain, -240..240, as 0..1.
inline float eqGainUnit(int16_t gain) { return static_cast<float>(gain) / 480.0f + 0.5f; }

// A table index taken from a preset byte, held to the table.
inline int clampedIndex(int value, int count) { return std::clamp(value, 0, count - 1); }

} // namespace orvan
