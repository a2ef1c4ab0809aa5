#pragma once

#include <cstdint>

namespace orvan {

// The kind of a queued MIDI event: 0-127 are controller numbers.
enum EventKind : int32_t {
    kEventPolyPressure = 128,
    kEventChannelPressure = 129,
    kEventPitchBend = 130,
    kEventProgramChange = 131,
    kEventNoteOn = 132,
    kEventNoteOff = 133,
};

struct QueuedEvent {
    int32_t offset;  // sample offset in the block the host delivered it for
    int32_t valid;
    int32_t channel; // after the channel map
    int32_t note;    // -1 when the message has none
    int32_t detune;  // cents (note on only)
    int32_t kind;    // EventKind or a controller number; -1 until set
    int32_t intValue;
    float floatValue; // 0..1
};

} // namespace orvan
