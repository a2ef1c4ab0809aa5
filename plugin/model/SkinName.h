#pragma once

#include <cstddef>

namespace orvan {

// The name of the skin shown when the chosen one is not installed.
constexpr const char* kDefaultSkinName = "Ilsom 2";

// The part of a skin name that names the package: after the last "/", else after the last
// ":", else all of it, without a final "." and three characters (a package extension).
void skinBaseName(const char* skinName, char* out, size_t capacity);

} // namespace orvan
