/*
 * Writes one value into a text buffer with a printf format that comes from data. The format is
 * checked first: it reaches snprintf only if it has exactly one conversion and that fits the kind
 * of argument; otherwise its own text is copied unchanged.
 */
#include "gui/skin/DisplayFormat.h"

#include <cstdio>
#include <cstring>

namespace orvan {

namespace {

bool acceptsConversion(char c, DisplayArgument kind)
{
    switch (kind) {
    case DisplayArgument::integer: return c == 'd' || c == 'i';
    case DisplayArgument::real: return c == 'f' || c == 'e' || c == 'g' || c == 'F' || c == 'E' || c == 'G';
    case DisplayArgument::text: return c == 's';
    }
    return false;
}

// True when the format holds "%%" and exactly one conversion the argument fits.
bool isSafeFormat(const char* format, DisplayArgument kind)
{
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        // Walks flags, width and precision by hand. "%5.2f" passes for a real; "%123d" fails at
        // its third width digit, and "%*d" or "%ld" fail because '*' and 'l' are no accepted
        // conversion.
        ++p;
        // strchr also finds the terminating zero, so *p is tested first to stop at the end of the
        // format.
        while (*p && std::strchr("-+ 0#", *p))
            ++p;
        for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
            if (++digits > 2)
                return false;
        if (*p == '.') {
            ++p;
            for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
                if (++digits > 2)
                    return false;
        }
        // A lone '%' at the end fails here on the zero, before the loop could step past it.
        if (!acceptsConversion(*p, kind) || ++conversions > 1)
            return false;
    }
    return conversions == 1;
}

} // namespace

void formatDisplay(char* out, size_t capacity, const char* format, DisplayArgument kind, int32_t integer,
                   double real, const char* text)
{
    if (!out || capacity == 0)
        return;
    out[0] = 0;
    if (!format)
        return;
    // A plain text such as "Off" has no conversion and is shown this way too.
    if (!isSafeFormat(format, kind)) {
        std::snprintf(out, capacity, "%s", format);
        return;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (kind) {
    case DisplayArgument::integer: std::snprintf(out, capacity, format, integer); break;
    case DisplayArgument::real: std::snprintf(out, capacity, format, real); break;
    case DisplayArgument::text: std::snprintf(out, capacity, format, text ? text : ""); break;
    }
#pragma GCC diagnostic pop
}

} // namespace orvan
