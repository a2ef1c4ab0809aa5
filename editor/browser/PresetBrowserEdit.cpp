/*
 * Carries out the edits a user makes to the preset library: creating, deleting and renaming
 * categories, favourites lists, saved searches and presets. An edit touches up to three places, in
 * this order: the files below the presets folder, the catalog records, then the lists on show. A
 * failed file operation therefore leaves the matching record alone. Favourites members are records
 * of their own that repeat the category and preset name, so edits to a category or preset also
 * search the catalog for them. Renaming a category entry takes two calls: the menu item prepares
 * the entry and the text, and renameCategoryEntry later applies or undoes it.
 */
#include "editor/browser/PresetBrowser.h"

#include "editor/browser/FileNames.h"
#include "editor/browser/FileOperations.h"

#include "content/Catalog.h"
#include "platform/TextHelpers.h"

#include <cstdio>
#include <string_view>

namespace orvan {

namespace {

// The result is also used as a test: an empty prefix marks a plain category, whose name doubles as
// its folder name.
const char* prefixOf(uint8_t type)
{
    return type == kCatalogFavourites ? PresetBrowser::kFavouritesPrefix
           : type == kCatalogSearch   ? PresetBrowser::kSearchPrefix
                                      : "";
}

bool sameNoCase(const std::string& a, const std::string& b) { return compareNoCase(a.c_str(), b.c_str()) == 0; }

// The parts of a member record "list/category/name".
struct Member {
    std::string list, category, name;
    bool ok = false;
};
// Cuts at the first two slashes, so "Favorites: User/Bass/Sub" gives list "Favorites: User" with
// its prefix, category "Bass" and name "Sub"; a further slash would stay in the name. A record
// with fewer than two slashes comes back with ok false, which callers must check before using the
// parts.
Member splitMember(const char* record)
{
    const std::string_view text(record);
    const size_t a = text.find('/');
    // A missing first slash is passed on as npos; searching from npos + 1 would wrap round to 0
    // and start again at the front.
    const size_t b = a == std::string_view::npos ? a : text.find('/', a + 1);
    if (b == std::string_view::npos)
        return {};
    return {std::string(text.substr(0, a)), std::string(text.substr(a + 1, b - a - 1)),
            std::string(text.substr(b + 1)), true};
}

} // namespace

// Matches the item's text without regard to case; an unknown text returns an Action that asks for
// nothing. "Rename" changes no file or record yet. It strips the prefix from a list or search
// entry, so "Favorites: User" becomes "User", and the editor has to finish with
// renameCategoryEntry, which puts the prefix back.
PresetBrowser::Action PresetBrowser::onCategoryMenu(const std::string& item)
{
    Action action;
    const auto is = [&](const char* text) { return compareNoCase(item.c_str(), text) == 0; };
    if (is("Rename")) {
        if (selectedCategory_ < 0 || selectedCategory_ >= int(categories_.size()))
            return action;
        CategoryEntry& entry = categories_[selectedCategory_];
        const std::string prefix = prefixOf(entry.type);
        if (!prefix.empty()) {
            // During the rename the entry shows its name without the prefix.
            entry.name = entry.name.substr(std::min(entry.name.size(), prefix.size()));
            action.renameText = entry.name;
        } else {
            action.renameText = fileNameFrom(entry.name);
        }
        action.startRename = true;
    } else if (is("Delete")) {
        deleteCategoryEntry();
    } else if (is("New")) {
        action = newCategory();
    } else if (is("New 'Favorites'")) {
        action = newFavouritesList();
    } else if (is("New 'Search'")) {
        action = newSavedSearch();
    }
    return action;
}

PresetBrowser::Action PresetBrowser::newCategory()
{
    return create("New Category", kCatalogFolder);
}

// Counts the catalog's records rather than the entries on show. With eight lists present the ninth
// is refused before anything has been created.
PresetBrowser::Action PresetBrowser::newFavouritesList()
{
    int lists = 0;
    for (int32_t i = 0; i < catalog_.count(); ++i)
        lists += catalog_.entry(i)->type == kCatalogFavourites;
    if (lists >= kMaxFavouritesLists) {
        error("ERR_GENERAL_H", "ERR_FAVOURITES_MAX_B");
        return {};
    }
    return create("Favorites: User", kCatalogFavourites);
}

PresetBrowser::Action PresetBrowser::newSavedSearch()
{
    return create("Search: analog", kCatalogSearch);
}

// Makes the entry under the first free name, selects it and goes straight into its rename. The
// folder is made first, so a failure there leaves neither a catalog record nor a list entry
// behind.
PresetBrowser::Action PresetBrowser::create(const char* firstName, uint8_t type)
{
    std::string name = firstName;
    // Numbering starts at 2: with "New Category" and "New Category 2" taken, the loop ends at "New
    // Category 3".
    for (int n = 2; findCategory(name, type) >= 0; ++n)
        name = std::string(firstName) + " " + std::to_string(n);
    if (type == kCatalogFolder && !makeFolder(presetsFolder_ + name)) {
        error("ERR_CREATE_H", "ERR_RENAME_INVALID_B");
        return {};
    }
    catalog_.add(name.c_str(), nullptr, nullptr, type);
    catalog_.sort();
    addCategoryEntry(name, type);
    fillPresetList();
    return onCategoryMenu("Rename");
}

void PresetBrowser::addCategoryEntry(const std::string& name, uint8_t type)
{
    categories_.push_back({name, type});
    sortCategories();
    // Sorting may have moved the new entry, so its index is looked up by name instead of taken
    // from the end.
    selectedCategory_ = findCategory(name, type);
}

// Deletes the selected entry together with what depends on it. The rows on show stand for the
// category's content, so rows_ must belong to the selected category when this is called.
void PresetBrowser::deleteCategoryEntry()
{
    const CategoryEntry* entry = currentCategory();
    if (!entry)
        return;
    // Copied because the entry is erased further down while the name and type are still needed for
    // records and messages.
    const std::string name = entry->name;
    const uint8_t type = entry->type;
    if (type == kCatalogFolder) {
        if (!isSafePathPart(name)) {
            error("ERR_DELETE_H", "ERR_DELETE_PRESET_B", name);
            return;
        }
        const std::string folder = presetsFolder_ + name;
        // An empty folder goes without a question; if this fails, the folder is taken to have
        // content and the user is asked before any preset is deleted.
        bool removed = removeEmptyFolder(folder);
        if (removed) {
            catalog_.remove("%s", kCatalogFolder, name.c_str());
        } else {
            if (!confirm("WRN_DELETE_CATEGORY_B", {}))
                return;
            bool all = true;
            for (const PresetRow& row : rows_) {
                if (!isSafePathPart(row.category) || !isSafePathPart(row.name) ||
                    !removeFile(presetPath(row.category, row.name))) {
                    // One preset that can't be deleted keeps the folder and its category entry,
                    // but the loop carries on with the rest. Presets already deleted lose their
                    // records at once, so the catalog follows the disk even when the whole
                    // operation ends in an error.
                    all = false;
                    continue;
                }
                catalog_.remove("%s/%s", kCatalogFile, row.category.c_str(), row.name.c_str());
            }
            if (all && removeEmptyFolder(folder)) {
                removed = true;
                catalog_.remove("%s", kCatalogFolder, name.c_str());
            }
            // Goes from the end so that a removal which moves later records down can't make the
            // loop skip one.
            for (int32_t i = catalog_.count() - 1; i >= 0; --i) {
                const CatalogEntry* e = catalog_.entry(i);
                if (e->type != kCatalogFavouriteMember)
                    continue;
                const Member m = splitMember(e->name);
                if (m.ok && sameNoCase(m.category, name))
                    catalog_.remove("%s", kCatalogFavouriteMember, e->name);
            }
        }
        if (!removed) {
            error("ERR_DELETE_H", "ERR_DELETE_PRESET_B", name);
            return;
        }
    } else if (type == kCatalogFavourites) {
        catalog_.remove("%s", kCatalogFavourites, name.c_str());
        // Favourites rows come from different categories, so each member record is built with the
        // row's own category. The preset files stay where they are.
        for (const PresetRow& row : rows_)
            catalog_.remove("%s/%s/%s", kCatalogFavouriteMember, name.c_str(), row.category.c_str(),
                            row.name.c_str());
    } else {
        catalog_.remove("%s", kCatalogSearch, name.c_str());
    }
    categories_.erase(categories_.begin() + selectedCategory_);
    sortCategories();
    // Normally the entry that moves into the gap becomes selected. After deleting index 2 of 3
    // entries the size is 2 and the selection becomes 1; after deleting the last remaining entry
    // it becomes -1, meaning none.
    if (selectedCategory_ >= int(categories_.size()))
        selectedCategory_ = int(categories_.size()) - 1;
    fillPresetList();
}

// Ends the rename begun by onCategoryMenu. It expects a list or search entry to be without its
// prefix, since the prefix is added here to form both the old and the new name. The changed flag
// tells whether the user edited the text; without it, an empty or already used name is put back
// silently.
void PresetBrowser::renameCategoryEntry(const std::string& typed, bool changed)
{
    if (selectedCategory_ < 0 || selectedCategory_ >= int(categories_.size()))
        return;
    CategoryEntry& entry = categories_[selectedCategory_];
    const uint8_t t = entry.type;
    const std::string prefix = prefixOf(t);
    const std::string text = t == kCatalogFolder ? fileNameFrom(typed) : listNameFrom(typed);
    const std::string oldName = prefix + entry.name;
    const std::string newName = prefix + text;

    // Undoes the display side of the rename. The full name must be back before the lookup, which
    // searches for it, and a null key means no message.
    const auto restore = [&](const char* textKey) {
        categories_[selectedCategory_].name = oldName;
        sortCategories();
        selectedCategory_ = findCategory(oldName, t);
        fillPresetList();
        if (textKey)
            error("ERR_RENAME_H", textKey, typed);
    };
    if (text.empty() || (t == kCatalogFolder && !isSafePathPart(text))) {
        restore(changed ? "ERR_RENAME_INVALID_B" : nullptr);
        return;
    }
    const int existing = findCategory(newName, t);
    // With "Favorites: A" being renamed to "B" while "Favorites: B" exists, the lookup finds
    // another index and the rename is refused.
    if (existing >= 0 && (oldName == text || (t != kCatalogFolder && existing != selectedCategory_))) {
        // Unchanged, or another list or search of that name: their members must not merge.
        // (Another category's folder is kept by the rename that never replaces.)
        restore(changed ? "ERR_RENAME_CATEGORY_B" : nullptr);
        return;
    }
    // The folder is renamed before any record, so a refusal by the file system can still be
    // answered by restoring the entry alone.
    if (t == kCatalogFolder && oldName != newName) {
        if (!isSafePathPart(oldName) || !renameNoReplace(presetsFolder_ + oldName, presetsFolder_ + newName)) {
            restore("ERR_RENAME_INVALID_B");
            return;
        }
    }
    if (changed) {
        catalog_.rename(oldName.c_str(), t, newName.c_str());
        if (t == kCatalogFolder) {
            char from[Catalog::kFormatCapacity], to[Catalog::kFormatCapacity];
            // File records carry the category in front, so "Old/Sub" has to become "New/Sub" for
            // each preset on show.
            for (const PresetRow& row : rows_) {
                std::snprintf(from, sizeof from, "%s/%s", oldName.c_str(), row.name.c_str());
                std::snprintf(to, sizeof to, "%s/%s", newName.c_str(), row.name.c_str());
                catalog_.rename(from, kCatalogFile, to);
            }
            // Members can sit in any favourites list, not just the one on show, hence the pass
            // over the whole catalog. A renamed member no longer matches oldName, so it isn't
            // picked up twice.
            for (int32_t i = 0; i < catalog_.count(); ++i) {
                CatalogEntry* e = catalog_.entry(i);
                if (e->type != kCatalogFavouriteMember)
                    continue;
                const Member m = splitMember(e->name);
                if (!m.ok || m.category != oldName)
                    continue;
                std::snprintf(to, sizeof to, "%s/%s/%s", m.list.c_str(), newName.c_str(), m.name.c_str());
                catalog_.rename(e->name, kCatalogFavouriteMember, to);
            }
        } else if (t == kCatalogFavourites) {
            char from[Catalog::kFormatCapacity], to[Catalog::kFormatCapacity];
            for (const PresetRow& row : rows_) {
                std::snprintf(from, sizeof from, "%s/%s/%s", oldName.c_str(), row.category.c_str(), row.name.c_str());
                std::snprintf(to, sizeof to, "%s/%s/%s", newName.c_str(), row.category.c_str(), row.name.c_str());
                catalog_.rename(from, kCatalogFavouriteMember, to);
            }
        }
        // Sorted once, after the loops above that walk the catalog by index.
        catalog_.sort();
    }
    categories_[selectedCategory_].name = newName;
    sortCategories();
    selectedCategory_ = findCategory(newName, t);
    fillPresetList();
}

// In a favourites list this removes just the membership and asks nothing. Elsewhere it deletes the
// preset file after a confirmation, and then the memberships in all lists, which would otherwise
// name a preset that is gone.
void PresetBrowser::deletePreset()
{
    const CategoryEntry* category = currentCategory();
    const PresetRow* row = currentRow();
    if (!category || !row)
        return;
    const PresetRow doomed = *row;
    if (category->type == kCatalogFavourites) {
        catalog_.remove("%s/%s/%s", kCatalogFavouriteMember, category->name.c_str(), doomed.category.c_str(),
                        doomed.name.c_str());
    } else {
        if (!confirm("WRN_DELETE_PRESET_B", doomed.name))
            return;
        // Both parts are checked before they are joined into a path, and the record is removed
        // only once the file is gone.
        if (!isSafePathPart(doomed.category) || !isSafePathPart(doomed.name) ||
            !removeFile(presetPath(doomed.category, doomed.name))) {
            error("ERR_DELETE_H", "ERR_DELETE_PRESET_B", doomed.name);
            return;
        }
        catalog_.remove("%s/%s", kCatalogFile, doomed.category.c_str(), doomed.name.c_str());
        for (int32_t i = catalog_.count() - 1; i >= 0; --i) {
            const CatalogEntry* e = catalog_.entry(i);
            if (e->type != kCatalogFavouriteMember)
                continue;
            const Member m = splitMember(e->name);
            if (m.ok && sameNoCase(m.category, doomed.category) && sameNoCase(m.name, doomed.name))
                catalog_.remove("%s", kCatalogFavouriteMember, e->name);
        }
    }
    rows_.erase(rows_.begin() + selectedRow_);
    // The old index would now point at the following row, or past the end.
    selectedRow_ = -1;
    sortRows();
}

// Renames the file first, then its record and the favourites members that name it. The row's own
// category gives the folder, so this also works from a favourites list or a search.
void PresetBrowser::renamePreset(const std::string& typed)
{
    const CategoryEntry* category = currentCategory();
    const PresetRow* row = currentRow();
    if (!category || !row)
        return;
    const std::string text = fileNameFrom(typed);
    // Copies, because the row's name is overwritten or the rows are refilled below.
    const std::string oldName = row->name, folder = row->category;
    if (findRow(text) >= 0 && oldName == text) {
        error("ERR_RENAME_H", "ERR_RENAME_PRESET_B", typed);
        return;
    }
    if (text.empty() || !isSafePathPart(text) || !isSafePathPart(folder) || !isSafePathPart(oldName) ||
        !renameNoReplace(presetPath(folder, oldName), presetPath(folder, text))) {
        error("ERR_RENAME_H", "ERR_RENAME_INVALID_B", typed);
        return;
    }
    char from[Catalog::kFormatCapacity], to[Catalog::kFormatCapacity];
    std::snprintf(from, sizeof from, "%s/%s", folder.c_str(), oldName.c_str());
    std::snprintf(to, sizeof to, "%s/%s", folder.c_str(), text.c_str());
    catalog_.rename(from, kCatalogFile, to);
    for (int32_t i = 0; i < catalog_.count(); ++i) {
        CatalogEntry* e = catalog_.entry(i);
        if (e->type != kCatalogFavouriteMember)
            continue;
        const Member m = splitMember(e->name);
        if (!m.ok || !sameNoCase(m.category, folder) || !sameNoCase(m.name, oldName))
            continue;
        std::snprintf(to, sizeof to, "%s/%s/%s", m.list.c_str(), folder.c_str(), text.c_str());
        catalog_.rename(e->name, kCatalogFavouriteMember, to);
    }
    catalog_.sort();
    // The new name may no longer match the query, so a search is run again instead of having its
    // row patched.
    if (category->type == kCatalogSearch) {
        fillPresetList();
        return;
    }
    rows_[selectedRow_].name = text;
    sortRows();
    // Sorting can move the renamed row, so the selection follows it by name.
    selectedRow_ = findRow(text);
}

} // namespace orvan
