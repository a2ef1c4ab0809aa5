#pragma once

namespace orvan {

struct PresetRecord;

// The built-in sound every instance starts with: a warm filtered saw on the first layer,
// played by the virtual-analogue oscillator, so it needs no sample files. The bank
// properties are kept.
void fillInitialPreset(PresetRecord& record);

} // namespace orvan
