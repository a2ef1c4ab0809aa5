/*
 * Builds the browser's two lists from catalog records and carries out the preset menu's actions on
 * them. fillCategoryList collects the categories, then fillPresetList filters the records for the
 * selected one, sorts the rows and picks a row. stored_ carries the remembered selection between
 * the bank section and the lists, so readSelection has to run before fillPresetList for a row to
 * be restored. Selections are indices with -1 for none, resolved through currentCategory and
 * currentRow, which check the range.
 */
#include "editor/browser/PresetBrowser.h"

#include "editor/browser/FileNames.h"
#include "editor/browser/PresetQuery.h"

#include "content/Catalog.h"
#include "platform/TextHelpers.h"
#include "plugin/model/PresetRecord.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace orvan {

namespace {

constexpr size_t kSearchPrefixLength = 8;      // "Search: "
constexpr size_t kCategoryCodeLength = 3;      // "PD " of "PD Warm"

bool equalNoCase(std::string_view a, std::string_view b)
{
    // Equal sizes are what make indexing b with a's positions valid.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiToLower(a[i]) != asciiToLower(b[i]))
            return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

// Splits a record name at its first "/".
struct Split {
    // Both views point into the text given to splitName, so that text must outlive them.
    std::string_view first;
    std::string_view rest;
    bool ok;
};
// "Best/Pads/PD Warm" gives "Best" and "Pads/PD Warm"; a second call on the rest separates folder
// and preset. Without a slash, ok is false and first holds the whole name.
Split splitName(std::string_view name)
{
    const size_t slash = name.find('/');
    if (slash == std::string_view::npos)
        return {name, {}, false};
    return {name.substr(0, slash), name.substr(slash + 1), true};
}

int compareOwnOrder(const PresetBrowser::PresetRow& a, const PresetBrowser::PresetRow& b)
{
    if (a.type != b.type)
        return a.type - b.type;
    return naturalCompare(a.name.c_str(), b.name.c_str());
}

void storeText(char* field, size_t capacity, const std::string& text)
{
    copyBounded(field, text.c_str(), capacity);
}

} // namespace

// Orders by kind, then by the name after its category code, so "BS Acid" comes before "PD Warm"
// because of "Acid" and "Warm". A name of three characters or fewer has nothing after the code, so
// the full names are compared then.
int comparePresetEntries(const PresetBrowser::PresetRow& a, const PresetBrowser::PresetRow& b)
{
    if (a.kind != b.kind)
        return a.kind - b.kind;
    if (a.name.size() > kCategoryCodeLength && b.name.size() > kCategoryCodeLength)
        return naturalCompare(a.name.c_str() + kCategoryCodeLength, b.name.c_str() + kCategoryCodeLength);
    return naturalCompare(a.name.c_str(), b.name.c_str());
}

PresetBrowser::PresetBrowser(Catalog& catalog, std::string presetsFolder, BrowserEvents& events)
    : catalog_(catalog), presetsFolder_(std::move(presetsFolder)), events_(events)
{
}

// The first byte of browserSelection is the category type and the rest its name; writeSelection
// must keep the same layout. The text fields are read with a bound, so a field without a
// terminator is not overrun.
void PresetBrowser::readSelection(const BankPropSection& bank)
{
    stored_.categoryType = static_cast<uint8_t>(bank.browserSelection[0]);
    stored_.categoryName = std::string(boundedText(bank.browserSelection + 1, sizeof bank.browserSelection - 1));
    stored_.loadedCategory = std::string(boundedText(bank.loadedCategory));
    stored_.rowType = bank.selectedRowType;
    stored_.rowName = std::string(boundedText(bank.loadedPresetName));
}

void PresetBrowser::writeSelection(BankPropSection& bank) const
{
    bank.browserSelection[0] = static_cast<char>(stored_.categoryType);
    storeText(bank.browserSelection + 1, sizeof bank.browserSelection - 1, stored_.categoryName);
    storeText(bank.loadedCategory, sizeof bank.loadedCategory, stored_.loadedCategory);
    bank.selectedRowType = stored_.rowType;
    storeText(bank.loadedPresetName, sizeof bank.loadedPresetName, stored_.rowName);
}

void PresetBrowser::fillCategoryList()
{
    categories_.clear();
    for (int32_t i = 0; i < catalog_.count(); ++i) {
        const CatalogEntry* e = catalog_.entry(i);
        // This range test relies on the numeric order of the catalog types: the category types lie
        // between folder and search.
        if (e->type >= kCatalogFolder && e->type <= kCatalogSearch)
            categories_.push_back({e->name, e->type});
    }
    sortCategories();
    // An earlier choice is lost here, and rows_ still belongs to the old category until
    // fillPresetList runs.
    selectedCategory_ = categories_.empty() ? -1 : 0;
}

void PresetBrowser::sortCategories()
{
    std::stable_sort(categories_.begin(), categories_.end(), [](const CategoryEntry& a, const CategoryEntry& b) {
        if (a.type != b.type)
            return a.type < b.type;
        return naturalCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
}

// The pointer refers to an element of categories_ and is invalid once that list is refilled;
// sorting puts another entry behind it. currentRow has the same limits with rows_.
const PresetBrowser::CategoryEntry* PresetBrowser::currentCategory() const
{
    return selectedCategory_ >= 0 && selectedCategory_ < int(categories_.size()) ? &categories_[selectedCategory_]
                                                                                 : nullptr;
}

const PresetBrowser::PresetRow* PresetBrowser::currentRow() const
{
    return selectedRow_ >= 0 && selectedRow_ < int(rows_.size()) ? &rows_[selectedRow_] : nullptr;
}

// The type has to match as well, since a folder and a favourites list may share a name.
int PresetBrowser::findCategory(const std::string& name, uint8_t type) const
{
    for (size_t i = 0; i < categories_.size(); ++i)
        if (categories_[i].type == type && equalNoCase(categories_[i].name, name))
            return int(i);
    return -1;
}

int PresetBrowser::findRow(const std::string& name) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (equalNoCase(rows_[i].name, name))
            return int(i);
    return -1;
}

// File records are named "folder/preset" and favourite members "list/folder/preset". Whatever the
// category type, a row ends up with the preset as its name and the original folder as its
// category, which goToOriginal and addToFavourites rely on.
void PresetBrowser::fillPresetList()
{
    rows_.clear();
    selectedRow_ = -1;
    const CategoryEntry* category = currentCategory();
    if (!category)
        return;
    const uint8_t t = category->type;
    PresetQuery query;
    // "Search: warm" is parsed as "warm". The minimum matters for a name shorter than the prefix,
    // where substr would otherwise throw.
    if (t == kCatalogSearch)
        query = PresetQuery::parse(std::string_view(category->name).substr(
            std::min(category->name.size(), kSearchPrefixLength)));

    for (int32_t i = 0; i < catalog_.count(); ++i) {
        const CatalogEntry* e = catalog_.entry(i);
        // Category records sort below kCatalogFile in type and are no presets.
        if (e->type < kCatalogFile)
            continue;
        const Split s = splitName(e->name);
        if (!s.ok)
            continue;
        if (t == kCatalogFolder) {
            if (e->type == kCatalogFile && equalNoCase(s.first, category->name))
                rows_.push_back({std::string(s.rest), std::string(s.first)});
        } else if (t == kCatalogFavourites) {
            if (e->type != kCatalogFavouriteMember || !equalNoCase(s.first, category->name))
                continue;
            // In the list "Best", the record "Best/Pads/PD Warm" becomes the row "PD Warm" of
            // category "Pads". A member without the second slash is left out.
            const Split member = splitName(s.rest);
            if (member.ok)
                rows_.push_back({std::string(member.rest), std::string(member.first)});
        } else if (t == kCatalogSearch) {
            // The rest starts right after the "/", so the query runs on a terminated name.
            if (e->type == kCatalogFile && e->user >= query.minimumRating &&
                query.accepts(e->name + s.first.size() + 1))
                rows_.push_back({std::string(s.rest), std::string(s.first)});
        }
    }
    // selectedRow_ is still -1 here, so sortRows has no selection to carry over.
    sortRows();
    selectedRow_ = -1;
    // The stored row must match exactly in type and name, unlike in findRow, which ignores case.
    // If none matches, the first row is taken; an empty list keeps -1.
    for (size_t i = 0; i < rows_.size() && selectedRow_ < 0; ++i)
        if (rows_[i].type == stored_.rowType && rows_[i].name == stored_.rowName)
            selectedRow_ = int(i);
    if (selectedRow_ < 0 && !rows_.empty())
        selectedRow_ = 0;
}

void PresetBrowser::sortRows()
{
    // The name is copied before sorting because the index, and any pointer to the row, would stand
    // for another row afterwards.
    const std::string selected = currentRow() ? currentRow()->name : std::string();
    if (settings_.sortByName)
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const PresetRow& a, const PresetRow& b) { return comparePresetEntries(a, b) < 0; });
    else
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const PresetRow& a, const PresetRow& b) { return compareOwnOrder(a, b) < 0; });
    if (!selected.empty())
        selectedRow_ = findRow(selected);
}

// Items are joined by "|", with a lone "-" between groups: a favourites list gives
// "remove|-|rename|-|go to original". onPresetMenu recognises these texts, ignoring case, so a
// change here needs the same change there.
std::string PresetBrowser::presetContextMenu() const
{
    const CategoryEntry* category = currentCategory();
    if (rows_.empty() || !category)
        return {};
    const uint8_t t = category->type;
    std::string menu = t == kCatalogFavourites ? "remove" : "delete";
    menu += "|-|rename";
    if (t == kCatalogFavourites || t == kCatalogSearch)
        menu += "|-|go to original";
    if (t == kCatalogFolder || t == kCatalogSearch) {
        bool first = true;
        for (int32_t i = 0; i < catalog_.count(); ++i) {
            const CatalogEntry* e = catalog_.entry(i);
            if (e->type != kCatalogFavourites)
                continue;
            // The separator goes in only before the first favourites list, so without such lists
            // the menu does not end in one.
            if (first)
                menu += "|-";
            first = false;
            menu += "|add to ";
            menu += e->name;
        }
    }
    return menu;
}

// The missing name is tested first, so an unnamed preset gets that message in any category. Only a
// folder category can be saved to, since favourites and searches merely refer to files in folders.
std::string PresetBrowser::saveMenuItem(const char* programName) const
{
    if (!programName || !programName[0])
        return "-Gcan't save unnamed preset";
    const CategoryEntry* category = currentCategory();
    if (category && category->type == kCatalogFolder)
        return "save preset";
    return "-Gcan only save preset to regular category";
}

// Renaming needs text from the user, so it is only prepared in the returned Action; the other
// items act at once. An unknown item, or a rename without a selected row, returns the default
// Action.
PresetBrowser::Action PresetBrowser::onPresetMenu(const std::string& item)
{
    Action action;
    if (equalNoCase(item, "Rename")) {
        if (const PresetRow* row = currentRow()) {
            action.startRename = true;
            action.renameText = fileNameFrom(row->name);
        }
    } else if (equalNoCase(item, "Delete") || equalNoCase(item, "Remove")) {
        deletePreset();
    } else if (equalNoCase(item, "Go to original")) {
        goToOriginal();
    } else if (startsWithNoCase(item, "Add to ")) {
        // 7 is the length of "Add to ", so "Add to Best" yields "Best" with its case kept.
        addToFavourites(item.substr(7));
    }
    return action;
}

void PresetBrowser::goToOriginal()
{
    const PresetRow* row = currentRow();
    if (!row)
        return;
    // Copies are needed because fillPresetList clears the rows that row points into.
    const std::string category = row->category, name = row->name;
    // If the folder is not found this is -1, fillPresetList leaves the list empty, and the row
    // search below finds nothing.
    selectedCategory_ = findCategory(category, kCatalogFolder);
    fillPresetList();
    // fillPresetList has selected the stored row or the first one; this replaces it with the
    // preset that was asked for.
    const int index = findRow(name);
    if (index >= 0)
        selectedRow_ = index;
}

void PresetBrowser::addToFavourites(const std::string& listName)
{
    const PresetRow* row = currentRow();
    if (!row)
        return;
    // fillPresetList splits this name at its first two slashes, so the list name and the category
    // must not contain any.
    const std::string member = listName + "/" + row->category + "/" + row->name;
    // The name is passed as an argument to "%s", so a percent sign in it is not read as a format.
    // A preset already in the list is not added twice.
    if (catalog_.find("%s", kCatalogFavouriteMember, member.c_str()) >= 0)
        return;
    catalog_.add(member.c_str(), nullptr, nullptr, kCatalogFavouriteMember);
    catalog_.sort();
}

void PresetBrowser::error(const char* title, const char* text, std::string argument)
{
    events_.showMessage({title, text, std::move(argument), kMessageError});
}

// With delete warnings switched off, the answer is yes without a question, so callers can go ahead
// on true in both cases.
bool PresetBrowser::confirm(const char* text, std::string argument)
{
    if (!settings_.warningsDelete)
        return true;
    return events_.ask({"WRN_DELETE_H", text, std::move(argument), kMessageQuestion});
}

std::string PresetBrowser::presetPath(const std::string& category, const std::string& name) const
{
    // No separator is put after presetsFolder_, so it has to end with one: "presets/" with "Pads"
    // and "PD Warm" gives "presets/Pads/PD Warm.fxp".
    return presetsFolder_ + category + "/" + name + ".fxp";
}

} // namespace orvan
