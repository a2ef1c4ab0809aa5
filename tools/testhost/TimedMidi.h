#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orvan::testhost {

// One short MIDI message at a time in seconds from the start of the render.
struct TimedMidi {
    double seconds;
    std::array<uint8_t, 3> bytes;
};

using MidiSequence = std::vector<TimedMidi>; // in time order

} // namespace orvan::testhost
