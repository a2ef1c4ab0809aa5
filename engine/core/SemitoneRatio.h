#pragma once

#include <cmath>

namespace orvan {

// 2^(1/12) with the exponent rounded to single precision first, computed once at load.
inline const float semitoneRatio = static_cast<float>(std::pow(2.0, static_cast<double>(1.0f / 12.0f)));

} // namespace orvan
