/*
 * Defines the constant record that presents the plug-in as a synth with two outputs and no inputs.
 */
#include "engine/core/VoiceCapacity.h"
#include "plugin/ParameterTable.h"
#include "plugin/PluginDescription.h"

namespace orvan {

// The version bytes 2, 2, 0, 0 become 2200 in vendorVersionOf, and the control rate makes one tick
// last a millisecond.
const PluginDescription productDescription = {
    .numInputs = 0,
    .numOutputs = 2,
    .blockMultiplier = 1,
    .numPrograms = 1,
    .parameters = parameterTable,
    .isSynth = 1,
    .useIdleTimer = 0,
    .outputMeters = 1,
    .uniqueID = {'O', 'R', 'V', 'A'},
    .vendor = "Vemo",
    .product = "Orvan",
    .shortProduct = "Orvan",
    .version = 0x02020000u,
    .controlRate = 1000.0f,
    .x87Precision = 0,
    .x87Truncate = 1,
    .dcCorner = 5.0f,
    .voiceCapacity = kVoiceCapacity,
};

} // namespace orvan
