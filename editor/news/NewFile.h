#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvan {

class Scrambler;

// Writes that never replace an existing file: the bytes go to a temporary file created
// exclusively in the target folder, which is then linked under its final name only when
// that name is still free. Files are created readable and writable, never executable.

// folder ends with "/"; name is a plain file name. scrambler, when given and on, scrambles
// the bytes by their file position. False when the name is taken or the write failed; the
// temporary file is removed in every case.
bool writeNewFile(const std::string& folder, const char* name, const uint8_t* data, size_t size,
                  const Scrambler* scrambler = nullptr);

// As writeNewFile, trying "name", then "stem (2).ext", "stem (3).ext" ... until a free
// name is found; the path written goes to outPath. False when nothing could be written.
bool writeFileUnderFreeName(const std::string& folder, const char* name, const uint8_t* data, size_t size,
                            std::string* outPath);

// The part of a path after its last "/" or "\", with the characters that cannot stand in
// a file name (and control characters) replaced by "_"; empty for "", "." and "..".
std::string safeBaseName(const char* path);

} // namespace orvan
