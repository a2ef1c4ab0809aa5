#pragma once

#include "engine/aggregates/Layer.h"
#include "engine/aggregates/OscillatorSlot.h"
#include "engine/preset/PresetBytes.h"
#include "engine/preset/PresetScaling.h"

#include <cstdint>

namespace orvan {

class ChannelState;

struct EngineContext;

// The engine's calls into the units behind the aggregates (LFOs, arpeggiators, trance
// gates, the insert effects' dry and wet gains) and into the sample players. Each body is the
// one place that changes when its unit changes.
struct UnitCalls {
    // --- LFO: value -1..1 of a voice after its tick ---
    static void lfoNoteOn(Lfo& lfo, int32_t voice) { lfo.noteOn(voice); }
    // A layer LFO's voice start: the rate the voice's first tick will use is in place first,
    // so that a free-running voice starts at the phase of its own rate.
    static void lfoVoiceStart(Lfo& lfo, const int8_t* record, const Envelope& rateFade, int32_t voice)
    {
        lfo.setParameter(Lfo::kRate, clamp01(byteUnit(record[preset::kLfoRate]) +
                                                 byteUnit(record[preset::kLfoRateFadeAmount]) * rateFade.level(voice)));
        lfoNoteOn(lfo, voice);
    }
    static void lfoTick(Lfo& lfo, int32_t voice) { lfo.tick(voice); }
    static float lfoValue(const Lfo& lfo, int32_t voice) { return lfo.value(voice); }
    static void lfoSetElapsed(Lfo& lfo, int32_t samples) { lfo.setElapsedSamples(samples); }
    static void lfoSetWaveform(Lfo& lfo, int32_t waveform) { lfo.setWaveform(waveform); }

    // --- trance gates, with their preset record; the timing follows the host's tempo ---
    static void clearTranceGate(TranceGateState& state) { state = TranceGateState{}; }
    static void startTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record);
    static void advanceTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record);
    static void applyTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record, float** pair,
                                int32_t frames);

    // --- arpeggiator (the clock's tick is stepArpeggiator, engine/synth/ArpStepper.h) ---
    // Restart empties the play list; reset keeps it and starts the walk from its first key.
    static void arpRestart(Layer& layer) { layer.arpeggiator.restart(); }
    static void arpReset(Layer& layer) { layer.arpeggiator.reset(); }
    // The clock cleared with no note sounding and a gate fraction of 1.0.
    static void arpClearClock(Layer& layer) { layer.arpClock.clear(); }
    static void arpLoad(Layer& layer, const int8_t* record) { layer.arpeggiator.configure(record); }
    // Returns the play count after the rebuild.
    static int32_t arpRebuildPlayList(Layer& layer, ChannelState& state)
    {
        layer.arpeggiator.setChannelState(&state);
        layer.arpClock.setChannelState(&state);
        layer.arpeggiator.rebuildPlayList();
        return layer.arpeggiator.playCount();
    }
    static int32_t arpPlayCount(const Layer& layer) { return layer.arpeggiator.playCount(); }
    static int32_t arpCurrentNote(const Layer& layer) { return layer.arpClock.currentNote(); }
    static bool arpChordSounding(const Layer& layer) { return layer.arpClock.currentNote() >= 0; }
    static bool arpChordJoinOpen(const Layer& layer) { return layer.arpClock.chordJoinOpen(); }
    static int32_t arpTicksSinceStep(const Layer& layer) { return layer.arpClock.ticksSinceChordStep(); }
    static int32_t arpVelocity(const Layer& layer) { return layer.arpClock.velocity(); }
    static void arpSetVelocity(Layer& layer, int32_t velocity) { layer.arpClock.setVelocity(velocity); }
    static int32_t arpAddStrum(Layer& layer) { return layer.arpClock.addStrum(); } // strum count after adding one
    // Restart of the clock at the first key of an arpeggio.
    static void arpStartClock(Layer& layer, int32_t velocity, const int8_t* record)
    {
        layer.arpClock.restart(velocity, record);
    }
    static bool arpClockRunning(const Layer& layer) { return layer.arpClock.running(); }
    static void arpSetClockRunning(Layer& layer, bool on) { layer.arpClock.setRunning(on); }

    // --- sample players ---
    static void playerStartZone(SamplePlayer& p, const SampleZone* zone, float start, float range, int32_t voice)
    {
        p.startZone(zone, start, range, voice);
    }
    static void playerSetPitch(SamplePlayer& p, float note, int32_t voice) { p.setVoicePitch(note, voice); }
    static void playerSetVoiceGain(SamplePlayer& p, float gain, int32_t voice)
    {
        p.setVoiceValue(SamplePlayer::kVoiceGain, gain, voice);
    }
    static void playerSetQuality(SamplePlayer& p, int32_t quality) { p.setQuality(quality); }
    static bool playerVoiceActive(const SamplePlayer& p, int32_t voice) { return p.isVoiceActive(voice); }

    // --- insert effects ---
    static void setDryWet(Module& unit, float dry, float wet) { unit.setDryWet(dry, wet); }
};

} // namespace orvan
