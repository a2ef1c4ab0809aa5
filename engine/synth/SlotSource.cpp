/*
 * Points a slot at a waveform by its reference name, or empties it; the name and the oscillator
 * flag change together.
 */
#include "engine/synth/SlotSource.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace orvan {

bool selectSlotWaveform(OscillatorSlot& slot, const char* name)
{
    if (!name || strncasecmp(name, "OSC/", 4) != 0)
        return false;
    // Returns before any write, so the slot keeps what it held.
    if (name[4] == 0 || name[4] == '-')
        return true;
    std::snprintf(slot.sampleSetName, sizeof slot.sampleSetName, "%s", name);
    for (VaOscillator& o : slot.oscillator)
        o.selectWaveformByName(name + 4);
    slot.oscillatorFlag = true;
    return true;
}

void clearSlotSource(OscillatorSlot& slot)
{
    std::memset(slot.sampleSetName, 0, sizeof slot.sampleSetName);
    slot.oscillatorFlag = false;
}

} // namespace orvan
