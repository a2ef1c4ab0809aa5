#pragma once

// Units of the aggregates whose own classes have not landed yet: each stands as an inactive
// Module with the unit's name. Replacing a line with the unit's header swaps in the real class.

#include "plugin/model/Module.h"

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
inline constexpr char kAnalogPhaser[] = "aa phaser";
inline constexpr char kStereoEnhancer[] = "stenhancer";
inline constexpr char kFrequencyShifter[] = "freqshifter";
inline constexpr char kGate[] = "Gate";
inline constexpr char kCompressor[] = "Compressor";
} // namespace pending

using Chorus = PendingUnit<pending::kChorus>;
using Phaser = PendingUnit<pending::kPhaser>;
using Degrader = PendingUnit<pending::kDegrader>;
using Distortion = PendingUnit<pending::kDistortion>;
using AnalogPhaser = PendingUnit<pending::kAnalogPhaser>;
using StereoEnhancer = PendingUnit<pending::kStereoEnhancer>;
using FrequencyShifter = PendingUnit<pending::kFrequencyShifter>;
using Gate = PendingUnit<pending::kGate>;
using Compressor = PendingUnit<pending::kCompressor>;

} // namespace orvan
