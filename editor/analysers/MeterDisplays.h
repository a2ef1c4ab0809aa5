#pragma once

#include <cstdint>

namespace orvan {

// The output level lamps of one side: they light at once and fall at 0.009 per millisecond
// (a full lamp in about 111 ms); the top lit lamp shows the fractional part.
struct LevelLamps {
    static constexpr int kLamps = 8;
    static constexpr float kFallPerMillisecond = 0.009f;

    float value[kLamps] = {};

    // The fall for the milliseconds between two idle steps of a 32-bit tick clock.
    static float decayFor(uint32_t now, uint32_t previous) { return float(now - previous) * kFallPerMillisecond; }
    // meter: the output meter (|x| through a one-pole follower); non-finite counts as 0.
    void update(float meter, float decay);
};

// What a numeric display and its slider show.
struct DisplayValue {
    int32_t minimum, maximum, precision, value;
    bool operator==(const DisplayValue&) const = default;
};

// Processor load, a fraction of the block time, as whole percent (0 .. 999).
int32_t loadPercent(float load);
// Active voices over the range 0 .. the voice limit.
DisplayValue voiceDisplay(int32_t active, int32_t limit);
// Sample memory: tenths of a mebibyte below 10 MiB, whole mebibytes from there.
DisplayValue memoryDisplay(uint64_t totalBytes);

} // namespace orvan
