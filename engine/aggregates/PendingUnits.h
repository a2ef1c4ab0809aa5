#pragma once

// Units of the aggregates whose own classes have not landed yet: each stands as an inactive
// Module with the unit's name. Replacing a line with the unit's header swaps in the real class.

#include "engine/effects/Chorus.h"
#include "engine/effects/Degrader.h"
#include "engine/effects/Distortion.h"
#include "engine/effects/Phaser.h"
#include "engine/effects/StereoEnhancer.h"
#include "plugin/Module.h"

namespace orvan {

template <const char* Name>
class PendingUnit : public Module {
public:
    PendingUnit() { setName(Name); }
};

namespace pending {
inline constexpr char kAnalogPhaser[] = "aa phaser";
inline constexpr char kFrequencyShifter[] = "freqshifter";
inline constexpr char kGate[] = "Gate";
inline constexpr char kCompressor[] = "Compressor";
} // namespace pending

using AnalogPhaser = PendingUnit<pending::kAnalogPhaser>;
using FrequencyShifter = PendingUnit<pending::kFrequencyShifter>;
using Gate = PendingUnit<pending::kGate>;
using Compressor = PendingUnit<pending::kCompressor>;

} // namespace orvan
