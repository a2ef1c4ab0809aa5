#pragma once

#include <string>
#include <string_view>

namespace orvan {

// A name as a file name: the characters \ / : * ? " < > |, control characters and leading dots
// (they would hide the file) become '_'. Empty for "", "." and "..".
std::string fileNameFrom(std::string_view name);

// Whether a name read from a catalog or a list may be joined into a path as one component:
// not "", "." or "..", no separator, no control character.
bool isSafePathPart(std::string_view name);

// The name cut to at most limit bytes, never inside a UTF-8 sequence.
std::string cutName(std::string_view name, size_t limit);

// A favourites or search name: "/" splits member records, so it becomes '_'.
std::string listNameFrom(std::string_view name);

} // namespace orvan
