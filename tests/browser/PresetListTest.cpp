// The preset browser's lists over a catalog of our own making: categories, favourites, saved
// searches with their query rules, the two sort orders and the menu texts.

#include "BrowserFixture.h"

#include "content/Catalog.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/browser/PresetQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvan {
namespace {

// Checks the rows, their order and the menu texts that the browser derives from a catalog filled
// by hand, with no files behind it. SetUp adds three categories and the presets of kPresets with
// their ratings. The show helper adds an entry, selects it and returns the names of its rows, so a
// test can compare a whole list at once. Tests that need a fresh catalog for each case initialise
// it again inside their loop.
struct Preset {
    const char* record;
    int rating;
};
// "Pad" occurs here at the start of a name, as a later word and inside "Padding", which tells the
// match rules apart. The ratings serve the star searches.
constexpr Preset kPresets[] = {
    {"Pads/Analog Dream", 2}, {"Pads/Pad Strings", 5}, {"Pads/Soft Pad", 3},  {"Leads/Anthem", 0},
    {"Leads/Deep Analogue", 4}, {"Bass/Padding", 5},   {"Bass/Wobble", 1},
};

struct PresetListTest : ::testing::Test {
    test::RecordingEvents events;
    Catalog catalog;
    PresetBrowser browser{catalog, "/nonexistent/", events};

    void SetUp() override
    {
        catalog.init(125, "/nonexistent/", ".fxp", true, 1, nullptr);
        for (const char* category : {"Pads", "Leads", "Bass"})
            catalog.add(category, nullptr, ".fxp", kCatalogFolder);
        for (const Preset& p : kPresets) {
            catalog.add(p.record, nullptr, ".fxp", kCatalogFile);
            // The rating is stored in the record's user byte, so the record has to be added first.
            catalog.setUserByte("%s", kCatalogFile, p.rating, p.record);
        }
        catalog.sort();
    }
    // The order of calls matters: the category list is built from the catalog, the selection is an
    // index into that list, and the rows come from the selection.
    std::vector<std::string> show(const std::string& name, uint8_t type)
    {
        catalog.add(name.c_str(), nullptr, nullptr, type);
        catalog.sort();
        browser.fillCategoryList();
        browser.selectCategory(browser.findCategory(name, type));
        browser.fillPresetList();
        std::vector<std::string> names;
        for (const auto& row : browser.rows())
            names.push_back(row.name);
        return names;
    }
};

TEST_F(PresetListTest, SavedSearchesFollowTheQueryRules)
{
    struct Case {
        const char* query;
        std::vector<std::string> rows;
    };
    // "an" has two letters and matches at the start, so "Deep Analogue" is missing although it
    // contains them. Three stars keep the ratings 3, 4, 5 and 5, while eight stars count as five
    // and leave the two presets rated 5. Searches look at the preset name alone: "Analog Dream"
    // lies in Pads but "pad" doesn't find it.
    const Case cases[] = {
        {"analog", {"Analog Dream", "Deep Analogue"}},                   // anywhere, any case
        {"an", {"Analog Dream", "Anthem"}},                              // short: the beginning
        {"-analog", {"Analog Dream"}},                                   // "-": the beginning
        {"***", {"Deep Analogue", "Padding", "Pad Strings", "Soft Pad"}}, // rated 3 or more
        {"******** pad", {"Padding", "Pad Strings"}},                    // at most 5, and the term
        {"pad strings", {"Padding", "Pad Strings", "Soft Pad"}},         // only the first word
        {"\"wobbel", {"Wobble"}},                                        // fuzzy above 80
        {"\"pdd", {}},                                                   // three characters: above 90
        {"\"pad", {"Pad Strings", "Soft Pad"}},
        {"", {"Analog Dream", "Anthem", "Deep Analogue", "Padding", "Pad Strings", "Soft Pad", "Wobble"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(std::string("Search: ") + c.query, kCatalogSearch), c.rows) << c.query;

    // Stars count wherever they stand: two in front, one after "ab" and one at the end make 4. The
    // quote asks for a fuzzy match, the term ends with the first word, and its two letters bring
    // the stricter threshold of 90.
    const PresetQuery q = PresetQuery::parse("  **\"ab* cd *");
    EXPECT_EQ(q.minimumRating, 4);
    EXPECT_EQ(q.term, "ab");
    EXPECT_EQ(q.match, PresetQuery::Match::Fuzzy);
    EXPECT_EQ(q.fuzzyThreshold, 90);
}

TEST_F(PresetListTest, CategoriesAndFavouritesListTheirMembers)
{
    // "pads" in lower case finds the members of Pads, and the row carries the category as the
    // preset's record spells it.
    EXPECT_EQ(show("pads", kCatalogFolder), (std::vector<std::string>{"Analog Dream", "Pad Strings", "Soft Pad"}));
    EXPECT_EQ(browser.rows()[0].category, "Pads");

    show("Pads", kCatalogFolder);
    browser.selectRow(browser.findRow("Soft Pad"));
    browser.addToFavourites("Favorites: Mine");
    browser.addToFavourites("Favorites: Mine"); // a second time: still one member
    EXPECT_EQ(show("Favorites: Mine", kCatalogFavourites), std::vector<std::string>{"Soft Pad"});
    // A member's record is the list's name, a slash and the preset's own record, which is what
    // leads back to the original.
    EXPECT_EQ(catalog.find("Favorites: Mine/Pads/Soft Pad", kCatalogFavouriteMember) >= 0, true);
    int members = 0;
    // find would be content with one match, so the records are counted to show that the second add
    // made no duplicate.
    for (int32_t i = 0; i < catalog.count(); ++i)
        members += catalog.entry(i)->type == kCatalogFavouriteMember;
    EXPECT_EQ(members, 1);

    // From the favourites list back to the preset in its category.
    browser.goToOriginal();
    ASSERT_NE(browser.currentCategory(), nullptr);
    EXPECT_EQ(browser.currentCategory()->name, "Pads");
    EXPECT_EQ(browser.currentRow()->name, "Soft Pad");
    // The rating is the 3 given to Soft Pad in kPresets.
    EXPECT_EQ(browser.currentRating(), 3);
}

TEST_F(PresetListTest, SortOrders)
{
    struct Case {
        std::vector<std::string> names;
        bool byName;
        std::vector<std::string> sorted;
    };
    // By name, a two-letter prefix is skipped: "BA Deep" comes before "AR Zest" because Deep sorts
    // before Zest. Otherwise the prefix decides. Numbers compare by value, so 2 comes before 10,
    // where comparing characters would put "10" first.
    const Case cases[] = {
        {{"AR Zest", "BA Deep"}, true, {"BA Deep", "AR Zest"}},
        {{"BA Deep", "AR Zest"}, false, {"AR Zest", "BA Deep"}},
        {{"BA Deep", "LD Alpha"}, true, {"LD Alpha", "BA Deep"}},
        {{"Pad", "Organ"}, true, {"Organ", "Pad"}},
        {{"Bass 10", "Bass 2"}, false, {"Bass 2", "Bass 10"}},
    };
    for (const Case& c : cases) {
        // Initialising again empties the catalog, so the rows come from this case alone.
        catalog.init(125, "/nonexistent/", ".fxp", true, 1, nullptr);
        catalog.add("Cat", nullptr, nullptr, kCatalogFolder);
        for (const std::string& n : c.names)
            catalog.add(("Cat/" + n).c_str(), nullptr, nullptr, kCatalogFile);
        // Set before show, which builds the rows in the order this setting asks for.
        browser.settings().sortByName = c.byName;
        std::vector<std::string> names = show("Cat", kCatalogFolder);
        EXPECT_EQ(names, c.sorted) << c.names[0] << " " << c.byName;
    }
}

TEST_F(PresetListTest, MenuTexts)
{
    struct Case {
        const char* entry;
        uint8_t type;
        bool withLists;
        const char* menu;
    };
    // "|" separates the entries and a lone "-" stands for a dividing line. A favourites list says
    // "remove" where the others say "delete", and it offers no "add to" entries.
    const Case cases[] = {
        {"Pads", kCatalogFolder, false, "delete|-|rename"},
        {"Pads", kCatalogFolder, true, "delete|-|rename|-|add to Favorites: A|add to Favorites: B"},
        {"Favorites: A", kCatalogFavourites, true, "remove|-|rename|-|go to original"},
        {"Search: pad", kCatalogSearch, false, "delete|-|rename|-|go to original"},
        {"Search: pad", kCatalogSearch, true,
         "delete|-|rename|-|go to original|-|add to Favorites: A|add to Favorites: B"},
        {"Search: nothing matches", kCatalogSearch, true, ""}, // no rows: no entries
    };
    for (const Case& c : cases) {
        // Run again by hand to drop the lists and searches that the previous case added.
        SetUp();
        if (c.withLists) {
            // Added as B before A, while the menu names A first.
            catalog.add("Favorites: B", nullptr, nullptr, kCatalogFavourites);
            catalog.add("Favorites: A", nullptr, nullptr, kCatalogFavourites);
            // Without a member the list would have no rows, and its menu would be empty like that
            // of the last case.
            catalog.add("Favorites: A/Pads/Soft Pad", nullptr, nullptr, kCatalogFavouriteMember);
        }
        show(c.entry, c.type);
        EXPECT_EQ(browser.presetContextMenu(), c.menu) << c.entry;
    }

    // Saving needs both a program name and a folder category; the checks below take away first the
    // one and then the other.
    show("Pads", kCatalogFolder);
    EXPECT_EQ(browser.saveMenuItem(""), "-Gcan't save unnamed preset");
    EXPECT_EQ(browser.saveMenuItem("Warm"), "save preset");
    show("Search: pad", kCatalogSearch);
    EXPECT_EQ(browser.saveMenuItem("Warm"), "-Gcan only save preset to regular category");
}

} // namespace
} // namespace orvan
