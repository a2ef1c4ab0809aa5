#pragma once

#include "tools/testhost/TimedMidi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::testhost {

// Standard MIDI files of type 0 and 1: channel messages of every track merged in time,
// the tempo map applied (120 bpm until the first tempo event), meta and system-exclusive
// events skipped. Throws std::runtime_error for a damaged or unsupported file.
MidiSequence readMidiFile(const std::vector<uint8_t>& data);
MidiSequence readMidiFile(const std::string& path);

} // namespace orvan::testhost
