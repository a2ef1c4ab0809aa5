/*
 * Keeps one layer's units by value next to the plain counters and pointers that steer them. The
 * filter pointers refer to members of the same object, so a Layer has to stay where it was
 * constructed. The constructor then sets the few parameters that differ from the units' own
 * defaults.
 */
#pragma once

#include "engine/aggregates/EffectSlot.h"
#include "engine/arp/ArpClock.h"
#include "engine/arp/Arpeggiator.h"
#include "engine/control/Envelope.h"
#include "engine/control/ParamSmoother.h"
#include "engine/effects/Delay.h"
#include "engine/effects/Equalizer.h"
#include "engine/effects/LowMidHigh.h"
#include "engine/filters/CombFilter.h"
#include "engine/filters/MultiFilter.h"
#include "engine/filters/StateVariableFilter.h"
#include "engine/filters/VoiceDistortion.h"
#include "engine/modulation/Lfo.h"
#include "engine/modulation/TranceGate.h"

#include <cstdint>

namespace orvan {

// One layer: voice filters, envelopes, LFOs and its own effect chain, members in
// construction order.
struct Layer {
    static constexpr int kLfos = 4;

    StateVariableFilter svf;
    MultiFilter flt;
    CombFilter comb;
    ParamSmoother cutoffSmoother{nullptr, 0.05f};
    ParamSmoother amountSmoother{nullptr, 0.05f};
    Envelope filterEnvelope;
    VoiceDistortion distortion;
    Envelope ampEnvelope;
    Lfo lfo[kLfos]; // even: per voice; odd: once per layer
    // Both fade arrays run parallel to lfo: index j belongs to lfo[j], and placeEngineModules
    // appends the three together.
    Envelope depthFade[kLfos];
    Envelope rateFade[kLfos];
    LowMidHigh bandShaper;
    Equalizer equalizer;
    EffectSlot insert[2];
    TranceGateState tranceGate;
    Delay delay;
    int32_t delaySilence = 0;
    int32_t delayActive = 0;
    int32_t layerFxTail = 0;
    ArpClock arpClock;
    Arpeggiator arpeggiator;

    Module* currentFilter = &svf;
    Module* memoryFilter = nullptr; // the filter holding voice memory, none yet
    // The same three filters through their base class, so code can loop over them or choose one by
    // index: 0 is svf, 1 flt, 2 comb.
    Module* filters[3] = {&svf, &flt, &comb};
    float lfoFxMod[2] = {};
    float lastPitch = 60.0f;
    int32_t panToggle = 0;
    int32_t startCounters[4] = {};
    struct OscPickList {
        int32_t cursor = 0;
        int32_t count = 0;
        // Room for four entries, so count has to stay within 0..4.
        int32_t slots[4] = {};
    } oscPickList;

    Layer()
    {
        filterEnvelope.setParameter(Envelope::kExponentialTail, 1.0f);
        ampEnvelope.setParameter(Envelope::kExponentialTail, 1.0f);
        // The parameter is given by number because the loop sees three different classes only as
        // Module.
        for (Module* f : filters)
            f->setParameter(0, 0.0f);
        equalizer.setParameter(Equalizer::kBandCount, 2.0f);
    }
};

} // namespace orvan
