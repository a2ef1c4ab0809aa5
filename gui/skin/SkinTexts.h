#pragma once

#include "gui/skin/SkinModel.h"

#include <cstddef>
#include <cstdint>

namespace orvan {

// A message key through the skin's string lists: the current language first, then language 0,
// else the key itself.
const char* translate(const SkinTables& tables, int language, const char* key);

// The mouse-over text of an entry for a control showing value (0..1) and intValue, into out
// (capacity bytes). A table entry's index is clamped to its entries.
void mouseOverText(const MouseOverEntry& entry, int32_t intValue, float value, char* out, size_t capacity);

} // namespace orvan
