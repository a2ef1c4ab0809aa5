#pragma once

#include "engine/aggregates/Layer.h"
#include "engine/aggregates/OscillatorSlot.h"
#include "engine/preset/PresetBytes.h"
#include "engine/preset/PresetScaling.h"

#include <cstdint>

namespace orvan {

class ChannelState;

struct EngineContext;

// The engine's calls into units that take more than one step or read the engine's context:
// a layer LFO's voice start, the trance gates and the arpeggiator's play-list rebuild. Every
// other call goes to the unit directly.
struct UnitCalls {
    // A layer LFO's voice start: the rate the voice's first tick will use is in place first,
    // so that a free-running voice starts at the phase of its own rate.
    static void lfoVoiceStart(Lfo& lfo, const int8_t* record, const Envelope& rateFade, int32_t voice)
    {
        lfo.setParameter(Lfo::kRate, clamp01(byteUnit(record[preset::kLfoRate]) +
                                                 byteUnit(record[preset::kLfoRateFadeAmount]) * rateFade.level(voice)));
        lfo.noteOn(voice);
    }

    // --- trance gates, with their preset record; the timing follows the host's tempo ---
    static void startTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record);
    static void advanceTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record);
    static void applyTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record, float** pair,
                                int32_t frames);

    // --- arpeggiator (the clock's tick is stepArpeggiator, engine/synth/ArpStepper.h) ---
    // The play list rebuilt from the channel's held keys; returns the play count after it.
    static int32_t arpRebuildPlayList(Layer& layer, ChannelState& state)
    {
        layer.arpeggiator.setChannelState(&state);
        layer.arpClock.setChannelState(&state);
        layer.arpeggiator.rebuildPlayList();
        return layer.arpeggiator.playCount();
    }
};

} // namespace orvan
