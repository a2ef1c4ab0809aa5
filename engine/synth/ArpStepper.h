#pragma once

#include "engine/synth/EngineContext.h"

#include <cstdint>

namespace orvan {

class NoteEngine;

// One control tick of a layer's arpeggiator clock with the record in use: the clock's
// settings from the record and the matrix, then its step, which starts, glides and releases
// the layer's voices through the note engine.
void stepArpeggiator(EngineContext& c, NoteEngine& notes, int32_t layer, const int8_t* record);

// The position the editor shows for the display layer: last step plus the step phase, or
// -1 while that layer holds no keys.
double arpDisplayPosition(const EngineState& state);

} // namespace orvan
