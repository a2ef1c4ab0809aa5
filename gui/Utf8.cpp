/*
 * Decodes one code point per call, taking the sequence length from the leading one bits of its
 * first byte.
 */
#include "gui/Utf8.h"

namespace orvan {

uint32_t decodeUtf8(const char*& cursor)
{
    const auto* p = reinterpret_cast<const uint8_t*>(cursor);
    while (*p >= 0x80 && *p <= 0xBF)
        ++p;
    const uint8_t lead = *p;
    if (lead < 0x80) {
        cursor = reinterpret_cast<const char*>(lead ? p + 1 : p);
        return lead;
    }
    int ones = 0;
    while (ones < 8 && (lead & (0x80u >> ones)))
        ++ones;
    // For 0xC3 0xA9, ones is 2, so five lead bits give 3, and 3 << 6 | 0x29 is 0xE9.
    const int leadBits = ones < 7 ? 7 - ones : 0;
    uint32_t code = lead & ((1u << leadBits) - 1);
    ++p;
    for (int i = 1; i < ones; ++i, ++p) {
        if (*p == 0) {
            cursor = reinterpret_cast<const char*>(p);
            return 0;
        }
        code = (code << 6) | (*p & 0x3Fu);
    }
    cursor = reinterpret_cast<const char*>(p);
    return code;
}

} // namespace orvan
