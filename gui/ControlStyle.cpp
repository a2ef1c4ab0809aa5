#include "gui/ControlStyle.h"

#include <cstring>

namespace orvan {

size_t copyTextCut(char* out, size_t capacity, const char* text, size_t length)
{
    if (capacity == 0)
        return 0;
    size_t n = 0;
    if (text)
        while (n < length && text[n] && n < capacity - 1)
            ++n;
    // Step back over a sequence the cut would split: continuation bytes and their lead.
    if (text && n < length && text[n] && (uint8_t(text[n]) & 0xC0) == 0x80) {
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

} // namespace orvan
