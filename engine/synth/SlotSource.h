#pragma once

#include "engine/aggregates/OscillatorSlot.h"

namespace orvan {

// A slot reference of the form "OSC/<waveform>" (any case) selects that waveform on both of
// the slot's oscillators and names the slot; "OSC/" and "OSC/-" leave it empty. Returns
// whether the name was a waveform reference.
bool selectSlotWaveform(OscillatorSlot& slot, const char* name);
// The slot without a source.
void clearSlotSource(OscillatorSlot& slot);

} // namespace orvan
