// Loading, saving and stepping through presets with the product class, and a saved preset
// loaded into the built plug-in as a host would load the program file.

#include "BrowserFixture.h"

#include "content/Catalog.h"
#include "editor/browser/PresetBrowser.h"
#include "plugin/Synth.h"
#include "tools/testhost/Plugin.h"
#include "tools/testhost/ProgramFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace orvan {
namespace {

// Drives saving, loading and stepping of presets through PresetBrowser and a Synth, on a real
// folder tree with the categories A, B and C. The save helper shows a category, names the program
// and saves, so the file name comes from the program and the folder from the selection. The tests
// then compare the files, the catalog, the browser's rows and the bank section of the preset
// record. The last one feeds a saved file to the built plug-in and compares the chunks of both
// sides.
struct PresetActionTest : ::testing::Test {
    test::ContentTree tree;
    test::RecordingEvents events;
    Catalog catalog;
    // Members are initialised in the order they are declared, so the catalog, tree and events this
    // uses must stay above it.
    PresetBrowser browser{catalog, tree.presets(), events};
    std::unique_ptr<Synth> synth = std::make_unique<Synth>(nullptr);

    void SetUp() override
    {
        for (const char* category : {"A", "B", "C"})
            std::filesystem::create_directories(tree.presets() + category);
        // The folders are made before the rescan, which is how the catalog learns of the three
        // categories.
        catalog.init(125, tree.presets().c_str(), ".fxp", true, 1, nullptr);
        catalog.rescan();
        browser.fillCategoryList();
        browser.settings().warningsOverwrite = false;
    }
    // The rows belong to the selected category, so they are filled after the selection changes.
    void show(const std::string& category)
    {
        browser.selectCategory(browser.findCategory(category, kCatalogFolder));
        browser.fillPresetList();
    }
    bool save(const std::string& category, const char* programName)
    {
        show(category);
        std::string name = programName;
        synth->setProgramName(name.data());
        return browser.saveCurrentPreset(*synth);
    }
};

TEST_F(PresetActionTest, SaveNamesTheFileFromTheProgramAndStoresTheSelection)
{
    synth->presetRecord().masterDelay[4] = 99;
    ASSERT_TRUE(save("A", "Bright: Pad/2"));
    // Both ":" and "/" become "_". A "/" left in the name would point into a subfolder of A.
    EXPECT_TRUE(tree.exists("Presets/A/Bright_ Pad_2.fxp"));
    EXPECT_GE(catalog.find("A/Bright_ Pad_2", kCatalogFile), 0);
    ASSERT_NE(browser.currentRow(), nullptr);
    EXPECT_EQ(browser.currentRow()->name, "Bright_ Pad_2");
    const BankPropSection& bank = synth->presetRecord().bank;
    // The stored selection is one type byte followed by the category name, so the text is read
    // from offset 1.
    EXPECT_EQ(bank.browserSelection[0], 1);
    EXPECT_STREQ(bank.browserSelection + 1, "A");
    EXPECT_STREQ(bank.loadedCategory, "A");
    EXPECT_STREQ(bank.loadedPresetName, "Bright_ Pad_2");

    // Saving over it with warnings off adds no second row; with warnings on it asks.
    ASSERT_TRUE(save("A", "Bright: Pad/2"));
    EXPECT_EQ(browser.rows().size(), 1u);
    browser.settings().warningsOverwrite = true;
    // Stands for the user answering No, which makes the save return false.
    events.answer = false;
    EXPECT_FALSE(save("A", "Bright: Pad/2"));
    EXPECT_EQ(std::string(events.asked.back().textKey), "WRN_OVERWRITE_PRESET_B");

    // A save that cannot be written is reported and leaves the lists alone.
    for (const char* refused : {"..", ""}) {
        // Neither ".." nor an empty name can be a file name, so they are refused with the message
        // for invalid names, not the one for failed writes.
        EXPECT_FALSE(save("A", refused));
        EXPECT_EQ(events.lastText(), "ERR_RENAME_INVALID_B");
    }
    // With its folder gone, C is still in the category list and can be selected, so the failure
    // comes from the write itself.
    std::filesystem::remove_all(tree.presets() + "C");
    const int32_t records = catalog.count();
    EXPECT_FALSE(save("C", "Lost"));
    EXPECT_EQ(events.lastText(), "ERR_SAVE_PRESET_B");
    EXPECT_EQ(events.shown.back().argument, "Lost");
    EXPECT_EQ(catalog.count(), records);
    EXPECT_TRUE(browser.rows().empty());
    // bank refers to the live record, so this shows that the failed saves left the last good name
    // in place.
    EXPECT_STREQ(bank.loadedPresetName, "Bright_ Pad_2");
}

TEST_F(PresetActionTest, PreviousAndNextWrapAcrossCategories)
{
    ASSERT_TRUE(save("A", "First"));
    ASSERT_TRUE(save("A", "Second"));
    ASSERT_TRUE(save("C", "Third"));
    struct Case {
        const char* category;
        const char* row;
        bool next;
        const char* loaded; // null: nothing loads
    };
    // A holds First and Second, B is empty and C holds Third. Next from Second therefore enters B
    // and loads nothing, while previous from First wraps round to Third in C. The unknown
    // selection counts as the first row of A, so next gives Second.
    const Case cases[] = {
        {"A", "First", true, "Second"},
        {"C", "Third", true, "First"},   // after the last category, the first
        {"A", "First", false, "Third"},  // before the first, the last row of the last
        {"A", "Second", false, "First"},
        {"A", "Second", true, nullptr},  // the next category is empty
        {"Gone", "Away", true, "Second"}, // an unknown selection starts at the first category
    };
    for (const Case& c : cases) {
        // Written through the reference, so each case starts from its own position and not from
        // what the case before it loaded.
        PresetBrowser::Selection& s = browser.storedSelection();
        s.categoryType = kCatalogFolder;
        s.categoryName = c.category;
        s.rowName = c.row;
        s.rowType = 255;
        // A marker name: it must survive when nothing loads, and a load replaces it.
        std::string blank = "-";
        synth->setProgramName(blank.data());
        EXPECT_EQ(c.next ? browser.selectNextPreset(*synth) : browser.selectPreviousPreset(*synth), c.loaded != nullptr)
            << c.category << "/" << c.row;
        EXPECT_STREQ(synth->presetName(), c.loaded ? c.loaded : "-") << c.category << "/" << c.row;
    }

    // A listed preset whose file went away loads nothing and changes nothing.
    std::filesystem::remove(tree.presets() + "A/First.fxp");
    // There is no rescan after the file is removed, so the row is still listed and the load itself
    // meets the missing file.
    show("A");
    browser.selectRow(browser.findRow("First"));
    EXPECT_FALSE(browser.loadSelectedPreset(*synth));
    EXPECT_TRUE(events.shown.empty());
}

TEST(LoadProgressTest, SlotsShareTheBar)
{
    struct Case {
        int slot;
        float fraction;
        int references;
        float value;
    };
    // The values follow (slot + fraction) / references: (1 + 0.5) / 2 is 0.75. (3 + 1) / 2 would
    // be 2 and is held at 1, and zero references give 1 instead of a division by zero.
    const Case cases[] = {{0, 0.5f, 2, 0.25f}, {1, 0.5f, 2, 0.75f}, {3, 1.0f, 4, 1.0f}, {3, 1.0f, 2, 1.0f}, {0, 0.3f, 0, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PresetBrowser::loadProgress(c.slot, c.fraction, c.references), c.value) << c.slot;
}

TEST_F(PresetActionTest, ANewerPresetVersionIsReported)
{
    // The version goes into the file with the save and is then reset in memory, so the message can
    // come only from the loaded file. The load still returns true.
    synth->presetRecord().version = 2300;
    ASSERT_TRUE(save("B", "Future"));
    synth->presetRecord().version = PresetRecord::kVersionCurrent;
    ASSERT_TRUE(browser.loadSelectedPreset(*synth));
    EXPECT_EQ(events.lastText(), "ERR_PRESET_VERSION_B");
    EXPECT_EQ(std::string(events.shown.back().titleKey), "ERR_UPDATE_NEEDED_H");
    EXPECT_EQ(synth->loadResults().missingSampleSets, 4);
}

TEST_F(PresetActionTest, ASavedPresetLoadsByteIdenticalIntoTheBuiltPlugin)
{
    // Values are set in several sections of the record, so a section lost on the way would show up
    // in the comparison.
    PresetRecord& r = synth->presetRecord();
    r.masterDelay[4] = 99;
    r.reverb[3] = 17;
    r.arpeggiator[32] = 1;
    r.arpeggiator[50] = 33;
    r.masterInsert[1].header[0] = 1;
    r.masterInsert[1].params[2][5] = 12;
    std::strcpy(r.masterInsert[1].name, "Wide");
    ASSERT_TRUE(save("A", "Round Trip"));

    void* data = nullptr;
    const int32_t size = synth->getChunk(&data, true);
    // 272 is 16 bytes plus the 256 random ones. The comparison starts there, so the chunk has to
    // be longer.
    ASSERT_GT(size, 272);
    const std::vector<uint8_t> ours(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    const testhost::ProgramFile file = testhost::readProgramFile(tree.presets() + "A/Round Trip.fxp");
    ASSERT_TRUE(file.preset);
    EXPECT_EQ(file.name, "Round Trip");

    std::string error;
    auto plugin = testhost::Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    ASSERT_TRUE(plugin) << error;
    plugin->setSampleRate(44100);
    plugin->setBlockSize(256);
    ASSERT_GT(plugin->setChunk(file.chunk, true), 0);
    EXPECT_EQ(plugin->programName(), "Round Trip");
    const std::vector<uint8_t> theirs = plugin->getChunk(true);
    // Sizes are checked first because std::equal takes its length from ours and would read past
    // the end of a shorter theirs.
    ASSERT_EQ(theirs.size(), ours.size());
    // The 256 random bytes differ by design; everything after them is the same.
    EXPECT_TRUE(std::equal(ours.begin() + 272, ours.end(), theirs.begin() + 272));
}

} // namespace
} // namespace orvan
