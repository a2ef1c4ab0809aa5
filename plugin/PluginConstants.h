#pragma once

#include <algorithm>
#include <cstdint>

namespace orvan {

// Output gain ramps: the share of the remaining distance moved per sample at 44.1 kHz,
// and the distance within which a gain snaps to its target.
constexpr float kRampCoefficient = 0.0075f;
constexpr float kRampSnap = 6.103515625e-05f; // 2^-14
constexpr float kDenormalOffset = 1e-18f;
constexpr float kMeterCoefficient = 0.1f;
constexpr float kMidiLampHoldSeconds = 0.1f;
constexpr double kLoadNew = 0.09999;
constexpr double kLoadOld = 0.9;
constexpr uint32_t kBlockMxcsr = 0x1F80; // all exceptions masked, round to nearest

// The largest block size the render buffers are made for; longer host blocks are
// rendered in pieces.
constexpr int32_t kMaxHostBlock = 32768;

// The program version as the host sees it: major * 1000 + minor * 100 + patch * 10 + build,
// patch and build limited so that they stay in their digits.
constexpr int32_t vendorVersionOf(uint32_t packed)
{
    const int32_t major = (packed >> 24) & 255, minor = (packed >> 16) & 255;
    const int32_t patch = (packed >> 8) & 255, build = packed & 255;
    return major * 1000 + minor * 100 + std::min(patch * 10, 90) + std::min(build, 9);
}

} // namespace orvan
