/*
 * Parses setting text by hand, so that bad input gives a number or false instead of an error.
 */
#include "plugin/SettingText.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <strings.h>

namespace orvan {

int32_t settingToInt(const char* text)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        value = value * 10 + (*text++ - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1; // saturate instead of overflowing
    }
    if (negative)
        value = -value;
    // The cap above is one past INT32_MAX, so that -2147483648 survives the negation; the same
    // digits without a minus come down to 2147483647 here.
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

bool settingToBool(const char* text)
{
    return strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0 || strcmp(text, "1") == 0;
}

} // namespace orvan
