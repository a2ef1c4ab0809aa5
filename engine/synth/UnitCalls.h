#pragma once

#include "engine/aggregates/Layer.h"
#include "engine/aggregates/OscillatorSlot.h"

#include <cstdint>

namespace orvan {

class ChannelState;

// The engine's calls into units that are still pending (LFOs, arpeggiators, trance gates,
// the insert effects' dry and wet gains) and into the sample players. Each body is the one place that
// changes when its unit lands; until then the calls keep the engine running as if the unit
// were at rest (LFO value 0, no arpeggio, open gates, silent sample players).
struct UnitCalls {
    // --- LFO: value -1..1 of a voice after its tick ---
    static void lfoNoteOn(Lfo&, int32_t /*voice*/) {}
    static void lfoTick(Lfo&, int32_t /*voice*/) {}
    static float lfoValue(const Lfo&, int32_t /*voice*/) { return 0.0f; }
    static void lfoSetElapsed(Lfo&, int32_t /*samples*/) {}
    static void lfoSetWaveform(Lfo&, int32_t /*waveform*/) {}

    // --- trance gates, with their preset record ---
    static void clearTranceGate(TranceGateState&) {}
    static void startTranceGate(TranceGateState&, const int8_t* /*record*/) {}
    static void advanceTranceGate(TranceGateState&, const int8_t* /*record*/) {}
    static void applyTranceGate(TranceGateState&, const int8_t* /*record*/, float** /*pair*/, int32_t /*frames*/) {}

    // --- arpeggiator: while it is pending no record is chosen, so no layer arpeggiates ---
    static constexpr bool kArpeggiatorAvailable = false;
    static void arpRestart(Layer&) {}
    // The clock cleared with no note sounding and a gate fraction of 1.0.
    static void arpClearClock(Layer&) {}
    static void arpLoad(Layer&, const int8_t* /*record*/) {}
    // Returns the play count after the rebuild.
    static int32_t arpRebuildPlayList(Layer&, ChannelState&) { return 0; }
    static int32_t arpPlayCount(const Layer&) { return 0; }
    static int32_t arpCurrentNote(const Layer&) { return -1; }
    static bool arpChordSounding(const Layer&) { return false; }
    static bool arpChordJoinOpen(const Layer&) { return false; }
    static int32_t arpTicksSinceStep(const Layer&) { return 0; }
    static int32_t arpVelocity(const Layer&) { return 0; }
    static void arpSetVelocity(Layer&, int32_t) {}
    static int32_t arpAddStrum(Layer&) { return 0; } // strum count after adding one
    // Restart of the clock at the first key of an arpeggio.
    static void arpStartClock(Layer&, int32_t /*velocity*/, const int8_t* /*record*/) {}
    static bool arpClockRunning(const Layer&) { return false; }
    static void arpSetClockRunning(Layer&, bool) {}
    static void arpStep(Layer&, float /*stepValue*/, float /*gate*/, int32_t /*strum*/, bool /*chord*/, bool /*legato*/) {}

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
    static void setDryWet(Module&, float /*dry*/, float /*wet*/) {}
};

} // namespace orvan
