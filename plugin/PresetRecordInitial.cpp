#include "plugin/PresetRecord.h"

#include <cstring>

namespace orvan {

// A plain sawtooth on the first layer across the whole keyboard, at unity output.
void setInitialPreset(PresetRecord& r)
{
    const BankPropSection bank = r.bank;
    r.clear();
    r.bank = bank;
    r.resetFxSlots();
    r.version = PresetRecord::kVersionCurrent;
    std::strcpy(r.prop.name, "Init");
    r.prop.presetVolume = 100;
    r.prop.outputVolume = 64;

    std::strcpy(r.oscName(0), "OSC/BASIC_SAW");
    int8_t* osc = r.osc[0];
    osc[35] = 100; // volume
    osc[36] = 64;  // pan, centred
    osc[40] = 100; // key tracking, percent
    const int8_t zones[8] = {0, 0, 127, 127, 0, 0, 127, 127}; // key and velocity zones
    std::memcpy(osc + 45, zones, sizeof(zones));

    LayerSection& l = r.layer[0];
    l.prop[0] = 1;
    l.srcs[0] = 1;
    l.keyZone[0] = 0;
    l.keyZone[1] = 127;
    l.amp[1] = 100; // layer volume
    l.amp[2] = 64;  // pan
    l.amp[10] = 127; // sustain
    l.amp[11] = 20;  // release

    r.pitchBend[0] = 2;
    r.pitchBend[1] = 2;
}

} // namespace orvan
