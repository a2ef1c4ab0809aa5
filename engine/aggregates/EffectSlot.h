#pragma once

#include "engine/effects/Chorus.h"
#include "engine/effects/Compressor.h"
#include "engine/effects/Degrader.h"
#include "engine/effects/Distortion.h"
#include "engine/effects/FrequencyShifter.h"
#include "engine/effects/Gate.h"
#include "engine/effects/Phaser.h"
#include "engine/effects/StereoEnhancer.h"
#include "engine/effects/analogphaser/AnalogPhaser.h"
#include "engine/preset/PresetTypes.h"

namespace orvan {

// One insert slot: a preallocated unit of every effect type; the slot's type byte selects
// the one that runs.
struct EffectSlot {
    Chorus chorus;   // "Chorus"
    Chorus flanger{Chorus::kStereoFlanger}; // "Flanger"
    Chorus ensemble{Chorus::kEnsemble};     // "Ensemble"
    Phaser phaser;
    Degrader degrader;
    Distortion distortion;
    AnalogPhaser analogPhaser;
    StereoEnhancer stereoEnhancer;
    FrequencyShifter frequencyShifter; // "RingMod"
    Gate gate;
    Compressor compressor;

    static constexpr int kUnits = 11;

    // The unit serving a type; nullptr for kNone, so an out-of-range type byte runs nothing.
    Module* unitFor(EffectType type)
    {
        switch (type) {
        case EffectType::kChorus: return &chorus;
        case EffectType::kFlanger: return &flanger;
        case EffectType::kPhaser: return &phaser;
        case EffectType::kEnsemble: return &ensemble;
        case EffectType::kDegrader: return &degrader;
        case EffectType::kDistortion: return &distortion;
        case EffectType::kAnalogPhaser: return &analogPhaser;
        case EffectType::kStereoEnhancer: return &stereoEnhancer;
        case EffectType::kRingMod: return &frequencyShifter;
        case EffectType::kGate: return &gate;
        case EffectType::kCompressor: return &compressor;
        case EffectType::kNone: break;
        }
        return nullptr;
    }

    // The units in construction order.
    template <typename F>
    void forEachUnit(F&& f)
    {
        Module* units[kUnits] = {&chorus, &flanger, &ensemble, &phaser, &degrader, &distortion,
                                 &analogPhaser, &stereoEnhancer, &frequencyShifter, &gate, &compressor};
        for (Module* m : units)
            f(*m);
    }
};

} // namespace orvan
