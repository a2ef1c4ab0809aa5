#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orvan {

namespace IncludeLimits {
constexpr int depth = 16;                     // files within files
constexpr size_t totalSize = 16u << 20;       // bytes of the expanded text
constexpr size_t nameLength = 259;
} // namespace IncludeLimits

using IncludeReader = std::function<bool(const char* name, std::string& out)>;

// Expands '#include "file"' directives. Only the first '#' of the text is examined: an include
// is replaced by the file's (expanded) text and expansion goes on after it; the first '#' that
// starts anything else, or an include without its closing quote, ends the expansion and the
// rest stays as written. A directive whose file is missing, empty, already being included,
// nested deeper than the depth limit or beyond the size limit is blanked with spaces.
// rootName is the file the text came from (it may not include itself either).
std::string expandIncludes(const std::string& text, const IncludeReader& read, const char* rootName = nullptr);

} // namespace orvan
