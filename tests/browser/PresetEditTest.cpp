// Creating, deleting and renaming in the preset browser on a real presets folder.

#include "BrowserFixture.h"

#include "content/Catalog.h"
#include "editor/browser/PresetBrowser.h"

#include <gtest/gtest.h>

#include <string>

namespace orvan {
namespace {

// Creates, renames and deletes categories, presets and favourites lists through the browser, and
// checks that disk, catalog and messages agree afterwards. SetUp scans three real files and adds
// by hand a favourites list with one member, whose record is the list name followed by the
// preset's record. The helpers show and selectRow pick entries by name, while has and count look
// straight into the catalog. A test that adds a favourites list itself must refill the category
// list before it can show the new entry.
struct PresetEditTest : ::testing::Test {
    test::ContentTree tree;
    test::RecordingEvents events;
    Catalog catalog;
    PresetBrowser browser{catalog, tree.presets(), events};

    void SetUp() override
    {
        // Each file contains its own starting path, so a later read tells which file it is even
        // after its folder was renamed.
        for (const char* file : {"Pads/Warm.fxp", "Pads/Soft.fxp", "Leads/Saw.fxp"})
            tree.write(std::string("Presets/") + file, file);
        catalog.init(125, tree.presets().c_str(), ".fxp", true, 1, nullptr);
        catalog.rescan();
        catalog.add("Favorites: Mine", nullptr, nullptr, kCatalogFavourites);
        catalog.add("Favorites: Mine/Pads/Warm", nullptr, nullptr, kCatalogFavouriteMember);
        catalog.sort();
        browser.fillCategoryList();
    }
    // The type is part of the lookup, because a category entry can be a folder, a favourites list
    // or a search.
    void show(const std::string& name, uint8_t type)
    {
        browser.selectCategory(browser.findCategory(name, type));
        browser.fillPresetList();
    }
    void selectRow(const std::string& name) { browser.selectRow(browser.findRow(name)); }
    // The name is passed as an argument to "%s", so a percent sign in it is not taken as a format.
    // A negative result means not found.
    bool has(const std::string& name, int type) { return catalog.find("%s", type, name.c_str()) >= 0; }
    int count(int type)
    {
        int n = 0;
        for (int32_t i = 0; i < catalog.count(); ++i)
            n += catalog.entry(i)->type == type;
        return n;
    }
};

TEST_F(PresetEditTest, CreatorsPickFreeNamesAndKeepTheLimit)
{
    // Menu commands work in either case, and the second call finds "New Category" taken and moves
    // on to the number 2.
    EXPECT_EQ(browser.onCategoryMenu("new").renameText, "New Category");
    EXPECT_EQ(browser.onCategoryMenu("New").renameText, "New Category 2");
    EXPECT_TRUE(tree.exists("Presets/New Category 2"));
    EXPECT_TRUE(has("New Category 2", kCatalogFolder));
    EXPECT_EQ(browser.currentCategory()->name, "New Category 2");

    // A favourites or search entry is renamed without its prefix.
    EXPECT_EQ(browser.onCategoryMenu("New 'Search'").renameText, "analog");
    EXPECT_TRUE(has("Search: analog", kCatalogSearch));
    // SetUp leaves one list and the limit is 8, so the loop runs for n = 1 to 7 and the seventh
    // new list is "User 7".
    for (int n = count(kCatalogFavourites); n < PresetBrowser::kMaxFavouritesLists; ++n) {
        const PresetBrowser::Action action = browser.newFavouritesList();
        ASSERT_TRUE(action.startRename);
        browser.renameCategoryEntry(action.renameText, false); // the user keeps the name
    }
    EXPECT_TRUE(has("Favorites: User 7", kCatalogFavourites));
    EXPECT_FALSE(browser.onCategoryMenu("New 'Favorites'").startRename);
    EXPECT_EQ(events.lastText(), "ERR_FAVOURITES_MAX_B");
    EXPECT_EQ(count(kCatalogFavourites), 8);

    // A folder that cannot be made adds nothing.
    tree.write("Presets/New Category 3", "a file in the way");
    // The plain file is no category, so "New Category 3" still counts as free and it is making the
    // folder that fails.
    const int categories = count(kCatalogFolder);
    EXPECT_FALSE(browser.newCategory().startRename);
    EXPECT_EQ(events.lastText(), "ERR_RENAME_INVALID_B");
    EXPECT_EQ(std::string(events.shown.back().titleKey), "ERR_CREATE_H");
    EXPECT_EQ(count(kCatalogFolder), categories);
}

TEST_F(PresetEditTest, CategoryRenamesNeverReplaceAndStayInsideTheFolder)
{
    struct Case {
        const char* from;
        const char* typed;
        const char* message; // null when the rename goes through
        const char* folder;  // the folder afterwards
    };
    // The cases run in order and build on each other: Pads becomes "___Evil" in the third and gets
    // its name back in the fifth. In "../Evil" both dots and the slash turn into "_", while ".."
    // alone is refused.
    const Case cases[] = {
        {"Pads", "Leads", "ERR_RENAME_INVALID_B", "Pads"},    // another category's folder stays
        {"Pads", "Pads", "ERR_RENAME_CATEGORY_B", "Pads"},    // unchanged text, reported
        {"Pads", "../Evil", nullptr, "___Evil"},              // no way out of the presets folder
        {"___Evil", "..", "ERR_RENAME_INVALID_B", "___Evil"},
        {"___Evil", "Pads", nullptr, "Pads"},
    };
    for (const Case& c : cases) {
        // Cleared so that a rename without a message gives an empty lastText instead of the
        // previous case's.
        events.shown.clear();
        show(c.from, kCatalogFolder);
        ASSERT_TRUE(browser.onCategoryMenu("rename").startRename) << c.typed;
        // The flag is true for a rename started from the menu; the entries made by
        // newFavouritesList above pass false.
        browser.renameCategoryEntry(c.typed, true);
        EXPECT_EQ(events.lastText(), c.message ? c.message : "") << c.typed;
        // The text written in SetUp proves that the original file moved along with its folder and
        // wasn't replaced.
        EXPECT_EQ(tree.read("Presets/" + std::string(c.folder) + "/Warm.fxp"), "Pads/Warm.fxp") << c.typed;
        EXPECT_EQ(tree.read("Presets/Leads/Saw.fxp"), "Leads/Saw.fxp") << c.typed;
        EXPECT_TRUE(has(c.folder, kCatalogFolder)) << c.typed;
        EXPECT_TRUE(has(std::string(c.folder) + "/Warm", kCatalogFile)) << c.typed;
        // The category name is part of three kinds of record, the folder, its files and the
        // favourites members, and a rename has to change them all. A member left behind would
        // point to a preset that no longer exists.
        EXPECT_TRUE(has("Favorites: Mine/" + std::string(c.folder) + "/Warm", kCatalogFavouriteMember)) << c.typed;
        EXPECT_EQ(browser.currentCategory()->name, c.folder);
    }
    EXPECT_FALSE(tree.exists("Evil"));
}

TEST_F(PresetEditTest, FavouritesRenamesKeepTheirMembers)
{
    // A second list is needed as the target of the name clash further down.
    catalog.add("Favorites: Other", nullptr, nullptr, kCatalogFavourites);
    catalog.sort();
    browser.fillCategoryList();

    show("Favorites: Mine", kCatalogFavourites);
    EXPECT_EQ(browser.onCategoryMenu("Rename").renameText, "Mine");
    browser.renameCategoryEntry("Best/Ever", true); // "/" would split the members
    EXPECT_TRUE(has("Favorites: Best_Ever", kCatalogFavourites));
    // Members carry the list name in front, so "Favorites: Mine/Pads/Warm" has to follow the list
    // to its new name.
    EXPECT_TRUE(has("Favorites: Best_Ever/Pads/Warm", kCatalogFavouriteMember));
    ASSERT_EQ(browser.rows().size(), 1u);
    EXPECT_EQ(browser.rows()[0].name, "Warm");

    // Onto another list's name: the lists would merge.
    browser.onCategoryMenu("Rename");
    browser.renameCategoryEntry("Other", true);
    EXPECT_EQ(events.lastText(), "ERR_RENAME_CATEGORY_B");
    EXPECT_TRUE(has("Favorites: Best_Ever/Pads/Warm", kCatalogFavouriteMember));
    EXPECT_EQ(browser.currentCategory()->name, "Favorites: Best_Ever");
}

TEST_F(PresetEditTest, DeletingPresetsAndCategories)
{
    // A tampered catalog naming a file outside the presets folder.
    tree.write("outside.fxp", "keep me");
    // From Presets/Pads the two ".." steps lead to the root of the tree, where outside.fxp lies.
    // The row shows what follows "Pads/".
    catalog.add("Pads/../../outside", nullptr, nullptr, kCatalogFile);
    catalog.sort();
    show("Pads", kCatalogFolder);
    selectRow("../../outside");
    browser.deletePreset();
    EXPECT_EQ(events.lastText(), "ERR_DELETE_PRESET_B");
    EXPECT_EQ(tree.read("outside.fxp"), "keep me");

    // A preset: its file, its record and its favourites members go.
    selectRow("Warm");
    // The recorder answers Yes until a test sets answer to false, so the question is logged and
    // the delete goes ahead.
    browser.onPresetMenu("Delete");
    EXPECT_EQ(std::string(events.asked.back().textKey), "WRN_DELETE_PRESET_B");
    EXPECT_EQ(events.asked.back().argument, "Warm");
    EXPECT_FALSE(tree.exists("Presets/Pads/Warm.fxp"));
    EXPECT_FALSE(has("Pads/Warm", kCatalogFile));
    EXPECT_EQ(count(kCatalogFavouriteMember), 0);

    // Renaming a preset onto another's file is refused.
    selectRow("Soft");
    // Written after the scan, so the catalog doesn't know this file and the refusal has to come
    // from looking at the disk.
    tree.write("Presets/Pads/Taken.fxp", "taken");
    browser.renamePreset("Taken");
    EXPECT_EQ(events.lastText(), "ERR_RENAME_INVALID_B");
    EXPECT_EQ(tree.read("Presets/Pads/Taken.fxp"), "taken");
    browser.renamePreset("Soft 2");
    EXPECT_TRUE(tree.exists("Presets/Pads/Soft 2.fxp"));
    EXPECT_TRUE(has("Pads/Soft 2", kCatalogFile));
    // The selection stays on the renamed preset.
    EXPECT_EQ(browser.currentRow()->name, "Soft 2");

    // A category with presets: after Yes its files and folder go; No keeps everything.
    show("Leads", kCatalogFolder);
    events.answer = false;
    browser.deleteCategoryEntry();
    EXPECT_TRUE(tree.exists("Presets/Leads/Saw.fxp"));
    events.answer = true;
    browser.deleteCategoryEntry();
    EXPECT_FALSE(tree.exists("Presets/Leads"));
    EXPECT_FALSE(has("Leads", kCatalogFolder));
    EXPECT_FALSE(has("Leads/Saw", kCatalogFile));
    // The browser's own category list is checked too, since it is separate from the catalog
    // records.
    EXPECT_EQ(browser.findCategory("Leads", kCatalogFolder), -1);

    // A favourites list goes with its members, files kept.
    catalog.add("Favorites: Mine/Pads/Soft 2", nullptr, nullptr, kCatalogFavouriteMember);
    show("Favorites: Mine", kCatalogFavourites);
    browser.deleteCategoryEntry();
    // Neither count can be negative, so a sum of 0 means both are 0.
    EXPECT_EQ(count(kCatalogFavourites) + count(kCatalogFavouriteMember), 0);
    EXPECT_TRUE(tree.exists("Presets/Pads/Soft 2.fxp"));
}

} // namespace
} // namespace orvan
