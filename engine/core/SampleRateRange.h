#pragma once

#include <cmath>

namespace orvan {

// The sample rates the plug-in accepts from a host; anything outside (garbage, zero,
// infinities) is ignored, so every rate-derived length and count stays in range.
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 1.5e6;

inline bool isSaneSampleRate(double rate)
{
    return std::isfinite(rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

} // namespace orvan
