#pragma once

// Our text score: one event per line, '#' starts a comment.
//
//   TIME on    KEY VELOCITY            note on
//   TIME off   KEY [VELOCITY]          note off
//   TIME note  KEY[,KEY...] VELOCITY LENGTH   notes on, and off LENGTH later
//   TIME cc    NUMBER VALUE            control change
//   TIME bend  VALUE                   pitch bend, -8192..8191
//
// TIME and LENGTH are beats at the render's tempo ("2.5") or seconds ("1.25s"). A KEY is
// a MIDI number or a name: C4 is 60, sharps with '#', flats with 'b' ("F#3", "Bb2").
// A trailing "ch=N" (1-16) picks the channel; the default is channel 1.

#include "tools/testhost/TimedMidi.h"

#include <optional>
#include <string>

namespace orvan::testhost {

// Note name or number to a MIDI key 0-127; nothing when the text is neither.
std::optional<int> parseKey(const std::string& text);

// Throws std::runtime_error naming the line for anything it cannot read.
MidiSequence readScore(const std::string& text, double tempo);
MidiSequence readScoreFile(const std::string& path, double tempo);

} // namespace orvan::testhost
