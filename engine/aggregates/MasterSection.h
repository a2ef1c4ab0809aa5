/*
 * Groups the master effects with the bend and LFO state, and sets the output equalizer to four
 * bands where a layer's gets two.
 */
#pragma once

#include "engine/aggregates/EffectSlot.h"
#include "engine/effects/Delay.h"
#include "engine/effects/Equalizer.h"
#include "engine/effects/LadderFilter.h"
#include "engine/effects/Limiter.h"
#include "engine/modulation/Lfo.h"
#include "engine/modulation/TranceGate.h"
#include "engine/reverb/Reverb.h"

namespace orvan {

// The master chain, members in construction order.
struct MasterSection {
    EffectSlot insert[2];
    TranceGateState tranceGate;
    LadderFilter filter;
    Equalizer outputEq;
    Limiter limiter;
    Delay delay;
    Reverb reverb;
    float bendAmount = 0.0f;   // semitones
    float bendFollower = 0.0f; // semitones
    // Declared after the effects, yet placeEngineModules appends the vibrato and global LFOs
    // before them: declaration and tree order differ.
    Lfo vibrato;
    Lfo globalLfo[2]; // modulation sources 22 and 23

    MasterSection() { outputEq.setParameter(Equalizer::kBandCount, 4.0f); }
};

} // namespace orvan
