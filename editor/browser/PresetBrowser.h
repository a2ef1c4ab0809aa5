#pragma once

#include "editor/browser/BrowserMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvan {

class Catalog;
class Synth;
struct BankPropSection;

// The preset library browser without its window: the category list (categories, favourites
// lists, saved searches), the preset list it fills from the library catalog, the context
// menus as texts, the file operations below the presets folder, and loading, saving and
// stepping through presets. The editor shows the two lists and menus, runs the in-place
// renames and shows the messages it is handed.
class PresetBrowser {
public:
    static constexpr int kMaxFavouritesLists = 8;
    static constexpr const char* kFavouritesPrefix = "Favorites: ";
    static constexpr const char* kSearchPrefix = "Search: ";

    struct CategoryEntry {
        std::string name; // with the favourites or search prefix
        uint8_t type = 0; // catalog type 1, 2 or 3
        int icon() const { return type - 1; }
    };
    struct PresetRow {
        std::string name;
        std::string category; // the row's second text
        uint8_t type = 255;
        uint8_t kind = 255;
    };
    // The selection that the bank properties keep.
    struct Selection {
        uint8_t categoryType = 0;
        std::string categoryName;
        std::string loadedCategory;
        uint8_t rowType = 255;
        std::string rowName;
    };
    struct Settings {
        bool sortByName = false;
        bool warningsDelete = true;
        bool warningsOverwrite = true;
    };
    // What a menu item or creator asks the editor to do next.
    struct Action {
        bool startRename = false;
        std::string renameText; // the text the in-place rename starts with
    };

    // presetsFolder ends with "/".
    PresetBrowser(Catalog& catalog, std::string presetsFolder, BrowserEvents& events);

    Settings& settings() { return settings_; }
    Selection& storedSelection() { return stored_; }
    void readSelection(const BankPropSection& bank);
    void writeSelection(BankPropSection& bank) const;

    // Lists.
    void fillCategoryList();
    void fillPresetList();
    void selectCategory(int index) { selectedCategory_ = index; }
    void selectRow(int index) { selectedRow_ = index; }
    int findCategory(const std::string& name, uint8_t type) const;
    int findRow(const std::string& name) const;
    const std::vector<CategoryEntry>& categories() const { return categories_; }
    const std::vector<PresetRow>& rows() const { return rows_; }
    int selectedCategory() const { return selectedCategory_; }
    int selectedRow() const { return selectedRow_; }
    const CategoryEntry* currentCategory() const;
    const PresetRow* currentRow() const;
    void sortRows();

    // Menus as the texts the editor's list and drop list show.
    std::string presetContextMenu() const;
    std::string saveMenuItem(const char* programName) const;
    Action onPresetMenu(const std::string& item);
    Action onCategoryMenu(const std::string& item);
    void goToOriginal();
    void addToFavourites(const std::string& listName);

    // Creating, deleting and renaming.
    Action newCategory();
    Action newFavouritesList();
    Action newSavedSearch();
    void deleteCategoryEntry();
    void renameCategoryEntry(const std::string& text, bool changed);
    void deletePreset();
    void renamePreset(const std::string& text);

    // Presets through the product. False when nothing was loaded or saved.
    bool loadSelectedPreset(Synth& synth);
    bool saveCurrentPreset(Synth& synth);
    bool selectPreviousPreset(Synth& synth);
    bool selectNextPreset(Synth& synth);

    // The selected row's rating: the user value of its catalog record.
    int currentRating() const;
    // The loading panel's progress value when the sample-set loader reports slot (0-3) and the
    // fraction of its set read so far, for a preset of this many sample-set references.
    static float loadProgress(int slot, float fraction, int references);

    std::string presetPath(const std::string& category, const std::string& name) const;

private:
    Action create(const char* firstName, uint8_t type);
    void addCategoryEntry(const std::string& name, uint8_t type);
    void sortCategories();
    void storeSelection();
    void stepToCategory(int index);
    void error(const char* title, const char* text, std::string argument = {});
    bool confirm(const char* text, std::string argument);

    Catalog& catalog_;
    std::string presetsFolder_;
    BrowserEvents& events_;
    Settings settings_;
    Selection stored_;
    std::vector<CategoryEntry> categories_;
    std::vector<PresetRow> rows_;
    int selectedCategory_ = -1;
    int selectedRow_ = -1;
};

// The preset list's order with sort-by-name on: the kind byte, then the names without their
// three-character category code when both are longer than three characters.
int comparePresetEntries(const PresetBrowser::PresetRow& a, const PresetBrowser::PresetRow& b);

} // namespace orvan
