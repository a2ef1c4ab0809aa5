#pragma once

#include <cstdint>

namespace orvan {

// A straight piece of a waveform cycle; each value is interpolated by the morph m (0..1) as
// a + m (b - a). A piece runs from the previous piece's end phase (0 for the first).
struct WaveSegment {
    float startA, startB;
    float endA, endB;
    float phaseA, phaseB;

    float start(float m) const { return startA + m * (startB - startA); }
    float end(float m) const { return endA + m * (endB - endA); }
    float endPhase(float m) const { return phaseA + m * (phaseB - phaseA); }
    // The chain ends with the first piece that ends at phase 1 at every morph.
    bool last() const { return phaseA >= 1.0f && phaseB >= 1.0f; }
};

enum class WaveGenerator : uint8_t { kNone, kWhiteNoise, kHeldNoise, kSine };

struct Waveform {
    const char* name;
    WaveGenerator generator;
    // Frequency factor for a generator, start-phase offset in cycles for a segment chain.
    float parameter;
    const WaveSegment* chain;

    // The chain's value at phase x (cycles 0..1) and morph m.
    float valueAt(float x, float m) const;
};

constexpr int kWaveformCount = 9;
// The nine waveforms, then a record with an empty name that ends the table.
extern const Waveform waveformTable[kWaveformCount + 1];

// Index of the first waveform named `name` (case-insensitive); kWaveformCount when none is.
int findWaveform(const char* name);

} // namespace orvan
