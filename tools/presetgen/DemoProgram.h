#pragma once

#include <array>
#include <string>

namespace orvan {

struct PresetRecord;

namespace presetgen {

constexpr int kSlots = 4;

// The sample set of each oscillator slot; an empty name leaves the slot and its layer off.
using SlotSets = std::array<std::string, kSlots>;

// The demo's sets: an electric piano on layer 1 and a slow pad under it on layer 2.
SlotSets demoSlotSets();

// The demo program: slot k feeds layer k, each layer shaped for the set it plays (a one-shot
// keyboard voice, or a pad that swells in and rings out), with a room reverb and a quiet echo
// on the master. Starts from the built-in preset; the bank properties are the defaults.
void fillDemoProgram(PresetRecord& record, const SlotSets& sets);

} // namespace presetgen
} // namespace orvan
