#pragma once

#include <cstdint>

namespace orvan {

constexpr float kAudibleThreshold = 3.0517578125e-05f; // 2^-15

// Frames from the first sample of magnitude at least 2^-15 to the end, found on the left
// buffer, else on the right one (a null right buffer counts as silent); 0 when both are
// silent.
int32_t audibleLength(const float* const* pair, int32_t frames);

} // namespace orvan
