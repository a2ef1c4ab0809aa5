#pragma once

#include <cstdint>

namespace orvan {

class ChannelState;
struct VoiceParams;

// A voice record of the pool; the engine fills most fields when it starts a note.
struct Voice {
    int32_t activeIndex; // place in the pool's active list
    int32_t slot;        // fixed, indexes the engine's per-voice arrays
    float pitch;         // semitones
    float targetPitch;
    float glideStep;
    float velocity;        // 0..1
    float releaseVelocity; // 0..1
    float age;             // control ticks since the start
    int8_t note;
    int8_t midiVelocity;        // 0..127
    int8_t midiReleaseVelocity;
    bool gate;   // key held
    bool stolen; // being ramped out by the stealing rule
    ChannelState* channelState;
    VoiceParams* params;
};

} // namespace orvan
