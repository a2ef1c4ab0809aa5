#pragma once

// Units of the aggregates whose own classes have not landed yet: each stands as an inactive
// Module with the unit's name. Replacing a line with the unit's header swaps in the real class.

#include "engine/effects/Compressor.h"
#include "engine/effects/FrequencyShifter.h"
#include "engine/effects/Gate.h"
#include "engine/effects/analogphaser/AnalogPhaser.h"
#include "plugin/Module.h"

namespace orvan {

template <const char* Name>
class PendingUnit : public Module {
public:
    PendingUnit() { setName(Name); }
};

namespace pending {
inline constexpr char kChorus[] = "chorus";
inline constexpr char kPhaser[] = "phaser";
inline constexpr char kDegrader[] = "degrader";
inline constexpr char kDistortion[] = "distortion";
inline constexpr char kStereoEnhancer[] = "stenhancer";
} // namespace pending

using Chorus = PendingUnit<pending::kChorus>;
using Phaser = PendingUnit<pending::kPhaser>;
using Degrader = PendingUnit<pending::kDegrader>;
using Distortion = PendingUnit<pending::kDistortion>;
using StereoEnhancer = PendingUnit<pending::kStereoEnhancer>;

} // namespace orvan
