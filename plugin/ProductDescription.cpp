#include "plugin/PluginDescription.h"

namespace orvan {

namespace {
// Until the product's parameter table is linked in, the plug-in exposes no parameters.
const ParameterInfo kNoParameters[] = {{nullptr, nullptr, kNoController, 0, 0, ParameterDisplayKind::Integer, 0}};
} // namespace

const PluginDescription productDescription = {
    .numInputs = 0,
    .numOutputs = 2,
    .blockMultiplier = 1,
    .numPrograms = 1,
    .parameters = kNoParameters,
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
    .voiceCapacity = 160,
};

} // namespace orvan
