#pragma once

#include <cstdint>

namespace orvan {

// Decimal text of an integer setting: leading white space, an optional sign, digits; 0
// when there are none.
int32_t settingToInt(const char* text);
// True exactly for "true", "yes" or "1", in any case.
bool settingToBool(const char* text);

} // namespace orvan
