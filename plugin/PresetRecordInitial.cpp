#include "plugin/model/PresetRecord.h"

#include "engine/synth/InitialPreset.h"

namespace orvan {

// The built-in initial preset is the engine's own sound.
void setInitialPreset(PresetRecord& r) { fillInitialPreset(r); }

} // namespace orvan
