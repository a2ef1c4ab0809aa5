#pragma once

namespace orvan {

// Minimum-phase band-limited impulse: kBlepTaps taps at kBlepOffsets sub-sample offsets; tap n
// at offset index j is entry j + kBlepOffsets * n, and the taps of every offset sum to 1.
// Zero padding after the last entry keeps the interpolating read in bounds.
constexpr int kBlepTaps = 32;
constexpr int kBlepOffsets = 64;
constexpr int kBlepTableEntries = kBlepTaps * kBlepOffsets;
constexpr int kBlepTablePadding = 2;

extern const float blepTable[kBlepTableEntries + kBlepTablePadding];

inline const float* getBlepTable() { return blepTable; }

} // namespace orvan
