#pragma once

#include "engine/oscillator/BlepTable.h"

namespace orvan {

// The band-limited impulse table turned for the oscillator's corrections: for each sub-sample
// offset j, its kBlepTaps taps side by side and their steps toward offset j + 1 (which past
// the last offset is the next tap's first).
struct BlepRows {
    alignas(16) float tap[kBlepOffsets][kBlepTaps];
    alignas(16) float step[kBlepOffsets][kBlepTaps];
};

// Filled when the library loads.
extern const BlepRows blepRowTable;

inline const BlepRows& blepRows() { return blepRowTable; }

} // namespace orvan
