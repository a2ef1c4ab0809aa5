/*
 * Turns message keys and mouse-over values into display text. A translated text points into the
 * string lists or is the caller's own key, so it lives no longer than they do, while mouse-over
 * text goes into the caller's buffer.
 */
#include "gui/skin/SkinTexts.h"

#include "gui/skin/DisplayFormat.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

const char* lookUp(const StringList& list, const char* key)
{
    // The two vectors run in parallel, so texts needs an element for each key.
    for (size_t i = 0; i < list.keys.size(); ++i)
        if (strcasecmp(list.keys[i].c_str(), key) == 0)
            return list.texts[i].c_str();
    return nullptr;
}

} // namespace

const char* translate(const SkinTables& tables, int language, const char* key)
{
    if (!key)
        return "";
    const auto& lists = tables.stringLists;
    if (language >= 0 && size_t(language) < lists.size())
        if (const char* text = lookUp(lists[size_t(language)], key))
            return text;
    // Language 0 was already searched above; a language out of range still falls back to it.
    if (language != 0 && !lists.empty())
        if (const char* text = lookUp(lists[0], key))
            return text;
    return key;
}

void mouseOverText(const MouseOverEntry& entry, int32_t intValue, float value, char* out, size_t capacity)
{
    switch (entry.type) {
    case MouseOverType::integer:
        formatDisplay(out, capacity, entry.display.c_str(), DisplayArgument::integer, intValue, 0.0, nullptr);
        break;
    case MouseOverType::real:
        formatDisplay(out, capacity, entry.display.c_str(), DisplayArgument::real, 0, double(value), nullptr);
        break;
    case MouseOverType::table: {
        const size_t n = entry.entries.size();
        // Taking off 0.01 keeps 1.0 inside the last entry: with 4 entries it gives 3.99, so index
        // 3.
        const float scaled = std::isfinite(value) ? value * (float(n) - 0.01f) : 0.0f;
        const size_t index = scaled <= 0.0f ? 0 : scaled >= float(n) ? n - 1 : size_t(scaled);
        const char* text = n == 0 ? "" : entry.entries[std::min(index, n - 1)].c_str();
        formatDisplay(out, capacity, entry.display.c_str(), DisplayArgument::text, 0, 0.0, text);
        break;
    }
    }
}

} // namespace orvan
