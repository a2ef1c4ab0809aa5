#pragma once

#include <cstdint>

namespace orvan {

// The shape of each room type:
// combBase + combSlope x size = base comb length (ms), ratioBase + ratioSlope x size = the
// ratio of the longest comb to that base, combCount = comb-count base, seriesBase = base of the
// geometric length series, shortShape = short-comb shape, allpassBase + allpassSlope x size =
// allpass base length (ms), allpassCount = allpass-count base, modulatorScale = scale of the
// input modulator's recirculation.
struct ReverbRoomType {
    float combSlope, combBase, ratioSlope, ratioBase, combCount, seriesBase, shortShape;
    float allpassSlope, allpassBase, allpassCount, unused, modulatorScale;
};

inline constexpr int32_t kReverbRoomTypes = 3;

inline constexpr ReverbRoomType kReverbRoomTypeTable[kReverbRoomTypes] = {
    {25.0f, 16.8f, 2.0f, 1.5f, 6.0f, 2.6f, 0.0f, 1.8f, 1.1f, 2.0f, 100.0f, 0.5f},
    {22.7f, 7.937f, 2.32f, 1.68f, 6.0f, 1.6f, 0.4f, 1.834f, 1.134f, 2.0f, 227.0f, 1.0f},
    {20.0f, 15.0f, 7.5f, 1.5f, 10.0f, 2.5f, 0.6f, 3.04f, 2.0f, 2.0f, 0.0f, 0.9f},
};

// Per room type: early diffusion, spread and late delay (ms) set when the type is chosen,
// and the longest decay (s) the module allows.
struct ReverbRoomDefaults {
    float earlyDiffusion, spread, lateDelay, decayLimit;
};

inline constexpr ReverbRoomDefaults kReverbRoomDefaults[kReverbRoomTypes] = {
    {0.0f, 0.55f, 200.0f, 4.5f},
    {0.15f, 0.8f, 400.0f, 14.0f},
    {0.3f, 1.0f, 600.0f, 18.0f},
};

} // namespace orvan
