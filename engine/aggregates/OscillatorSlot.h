#pragma once

#include "plugin/model/Module.h"
#include "engine/oscillator/VaOscillator.h"
#include "engine/samples/SamplePlayer.h"
#include "engine/samples/SampleSet.h"

namespace orvan {

// One sound source: a sample set or a virtual-analogue waveform, each with its octave-up double.
struct OscillatorSlot {
    char sampleSetName[32] = {}; // empty: no source loaded
    bool oscillatorFlag = false; // a waveform is selected instead of a sample set
    SampleSet sampleSet{};        // zone table, key map and the shared sample block
    SamplePlayer player[2];       // normal, octave up
    VaOscillator oscillator[2];   // normal, octave up
    float keyZoneWeights[128] = {};
    float velocityZoneWeights[128] = {};
};

} // namespace orvan
