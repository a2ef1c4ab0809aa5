#pragma once

#include "engine/synth/EngineContext.h"

#include <cstdint>

namespace orvan {

struct Voice;

// Turns notes into voices: note-on over the four layers, note-off, sustain, bend and the
// controllers that reset, voice start with its fixed order of random draws, stealing at the
// polyphony limit, release and glide.
class NoteEngine {
public:
    explicit NoteEngine(EngineContext& c) : c_(c) {}

    void noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t detune);
    void noteOff(int32_t channel, int32_t key, int32_t releaseVelocity);
    void sustain(int32_t channel, bool on);
    // After the base has stored the bend: the bend amount in semitones.
    void pitchBend(int32_t channel, float value);
    // After the base has handled the controller.
    void controller(int32_t channel, int32_t number, float value);

    Voice* startVoice(ChannelState& state, int32_t layer, int32_t key, int32_t velocity, int32_t detune);
    void releaseNote(int32_t layer, int32_t key, int32_t releaseVelocity);
    void releaseLayer(int32_t layer);
    void glideVoices(int32_t channel, int32_t layer, int32_t key, int32_t velocity, int32_t detune, bool retrigger);

private:
    void stealVoice();
    void release(Voice& v, int32_t releaseVelocity);
    void arpeggiateNoteOn(ChannelState& s, int32_t layer, int32_t key, int32_t velocity, int32_t detune,
                          const int8_t* arp);

    EngineContext& c_;
};

} // namespace orvan
