#pragma once

#include <string>

namespace orvan {

struct PresetRecord;

namespace presetgen {

// Writes the record as a program file in chunk form, as the plug-in saves one: the 60-byte
// header and the preset chunk, through a temporary file renamed over path. False with a
// reason in error.
bool writeProgramFile(const std::string& path, PresetRecord& record, std::string& error);

} // namespace presetgen
} // namespace orvan
