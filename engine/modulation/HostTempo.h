#pragma once

#include <cmath>

namespace orvan {

// A host tempo that is not positive (or not a number) counts as 120 bpm.
inline double usableTempo(double bpm) { return std::isfinite(bpm) && bpm > 0.0 ? bpm : 120.0; }

} // namespace orvan
