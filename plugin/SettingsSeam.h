#pragma once

#include <cstdint>

namespace orvan {

// Where the synth base keeps its text settings: the key path and the value name, in the
// settings store of the environment.
bool readSettingText(const char* keyPath, const char* name, char* out, int32_t capacity);
bool writeSettingText(const char* keyPath, const char* name, const char* text);

} // namespace orvan
