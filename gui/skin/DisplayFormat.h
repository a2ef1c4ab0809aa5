#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan {

enum class DisplayArgument { integer, real, text };

// Formats a skin's DISPLAY text into out (capacity bytes, always terminated). The text may hold
// "%%" and exactly one conversion of the argument's kind (flags, width and precision allowed:
// d/i for integers, f/e/g for reals, s for texts); any other text is shown as it stands.
void formatDisplay(char* out, size_t capacity, const char* format, DisplayArgument kind, int32_t integer,
                   double real, const char* text);

} // namespace orvan
