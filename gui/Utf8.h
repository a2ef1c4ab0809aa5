#pragma once

#include <cstdint>

namespace orvan {

// The next code point of a zero-terminated UTF-8 text; moves the cursor past it and
// returns 0 at the end. Stray continuation bytes are skipped, the bytes following a lead
// byte are taken without validation, and a sequence cut by the terminating zero ends the
// text: the cursor never moves past that zero.
uint32_t decodeUtf8(const char*& cursor);

} // namespace orvan
