/*
 * Looks up a skin's tables by index or name, and empties them. Name lookups scan in table order
 * and ignore case, so the first of several equal names wins and a miss gives null or -1. The
 * returned pointers lead into the vectors, so they dangle once a table grows or is cleared.
 */
#include "gui/skin/SkinModel.h"

#include <strings.h>

namespace orvan {

namespace {

template <typename Record>
const Record* byName(const std::vector<Record>& table, const char* name)
{
    if (!name)
        return nullptr;
    for (const Record& record : table)
        if (strcasecmp(record.name.c_str(), name) == 0)
            return &record;
    return nullptr;
}

} // namespace

const SkinFont* SkinTables::font(int index) const
{
    return index >= 0 && size_t(index) < fonts.size() ? &fonts[size_t(index)] : nullptr;
}

int SkinTables::fontIndex(const char* name) const
{
    const SkinFont* found = byName(fonts, name);
    return found ? int(found - fonts.data()) : -1;
}

const LabelStyle* SkinTables::labelStyle(const char* name) const { return byName(labelStyles, name); }

const SkinBitmap* SkinTables::bitmap(const char* name) const { return byName(bitmaps, name); }

const MouseOverEntry* SkinTables::mouseOver(const char* fullName) const { return byName(mouseOvers, fullName); }

void SkinTables::clear()
{
    layouts.clear(); // controls and layers first: they point at bitmaps
    mouseOvers.clear();
    stringLists.clear();
    bitmaps.clear();
    labelStyles.clear();
    fonts.clear();
}

// The limit is the capacity of 16, not the number of fonts loaded: 15 stays 15, while 16 and the
// -1 of a failed fontIndex both give 0.
int fontSlot(int index) { return index >= 0 && size_t(index) < SkinCapacity::fonts ? index : 0; }

} // namespace orvan
