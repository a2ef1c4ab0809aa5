#pragma once

#include "engine/aggregates/Layer.h"
#include "engine/aggregates/MasterSection.h"
#include "engine/aggregates/OscillatorSlot.h"
#include "engine/aggregates/VoiceParams.h"
#include "engine/core/VoiceCapacity.h"
#include "engine/synth/ModDestination.h"
#include "engine/synth/ZoneWeights.h"

#include <atomic>
#include <cstdint>

namespace orvan {

class ChannelState;

// The engine's members of the instance, in the order the instance holds them.
struct EngineState {
    static constexpr int32_t kSlots = 4;
    static constexpr int32_t kLayers = 4;
    static constexpr int32_t kVoices = kVoiceCapacity;
    // Silence counters start here after a reset, so every tail test sees long silence.
    static constexpr int32_t kLongSilence = 1879048192;

    OscillatorSlot slots[kSlots];
    int32_t heldVoiceCount[kLayers] = {};
    int32_t arpDisplayLayer = 0;
    Layer layers[kLayers];
    MasterSection master;
    ChannelState* modChannel = nullptr; // MIDI channel 0, read by the modulation matrix
    ModDestinations mod;
    VoiceParams voiceParams[kVoices] = {};
    std::atomic<int32_t> renderMask{0}; // bit i: oscillator slot i renders
    int32_t masterActive = 0;
    int32_t masterSilence = kLongSilence;
    int32_t masterFxTail = 0;
    bool applyLocked = false;

    // Zone weights per slot, published whole by preset application.
    ZoneWeightTable zoneWeights[kSlots];

    // Per control tick: each layer's modified cutoff, resonance and envelope amount.
    struct LayerTick {
        float cutoff;
        float resonance;
        float envAmount;
    } layerTick[kLayers] = {};
    float vibrato = 0.0f; // semitones

    // Per render call: layers that had a voice in this block.
    bool layerSounding[kLayers] = {};
};

} // namespace orvan
