/*
 * Reduces a skin name to its package name, so "skins/Blue.zip" gives "Blue".
 */
#include "plugin/model/SkinName.h"

#include <cstdio>
#include <cstring>

namespace orvan {

void skinBaseName(const char* skinName, char* out, size_t capacity)
{
    if (capacity == 0)
        return;
    const char* base = skinName;
    if (const char* slash = std::strrchr(skinName, '/'))
        base = slash + 1;
    else if (const char* colon = std::strrchr(skinName, ':'))
        base = colon + 1;
    size_t length = std::strlen(base);
    // Only exactly three characters after the last dot count as an extension: "Blue.v2" stays
    // whole.
    if (const char* dot = std::strrchr(base, '.'); dot && std::strlen(dot + 1) == 3)
        length = static_cast<size_t>(dot - base);
    std::snprintf(out, capacity, "%.*s", static_cast<int>(length), base);
}

} // namespace orvan
