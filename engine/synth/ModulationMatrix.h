#pragma once

#include "engine/synth/EngineContext.h"

#include <cstdint>

namespace orvan {

// Modulation sources, the source byte of a matrix record.
namespace source {
enum : int32_t {
    kNone = 0, kModWheel = 1, kModWheelInverted = 2, kPressure = 3, kPressureInverted = 4, kPitchBend = 5,
    kControllerFirst = 6,  // 6..13: controllers 16..23
    kAutomationFirst = 14, // 14..21: host parameters 28..35
    kGlobalLfo1 = 22, kGlobalLfo2 = 23,
};
constexpr int32_t kLast = 23;
constexpr int32_t kFirstController = 16;
constexpr int32_t kFirstAutomationParameter = 28;
} // namespace source

// The ten records of the matrix summed into the 126 destinations at every control tick.
class ModulationMatrix {
public:
    static constexpr int32_t kRecords = 10;

    explicit ModulationMatrix(EngineContext& c) : c_(c) {}

    void update();
    // The plain value of a source (the inverted ones are inverted by update).
    float sourceValue(int32_t source) const;

private:
    EngineContext& c_;
    // The destinations the last update added into. Nothing else writes the sums, so every
    // other one is still 0 and only these are cleared.
    int32_t added_[kRecords] = {};
    int32_t addedCount_ = 0;
};

} // namespace orvan
