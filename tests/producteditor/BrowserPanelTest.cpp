// The preset browser and the preset-kind libraries as the editor shows them: the product with
// its editor on the built-in skin in a headless window, over a content folder whose presets
// our own program file writer made.

#include "content/Catalog.h"
#include "editor/SynthEditor.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/TextEdit.h"
#include "platform/HeadlessMessageBox.h"
#include "platform/window/HeadlessWindowPort.h"
#include "platform/window/X11KeyMap.h"
#include "plugin/Synth.h"
#include "tests/content/TempFolder.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"
#include "tools/testhost/Plugin.h"
#include "tools/testhost/ProgramFile.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// Records every box with the display panel showing at the time, and answers questions Yes
// unless told otherwise.
struct Boxes : HeadlessMessageBox {
    int show(unsigned flags, const char* title, const char* text) override
    {
        panels.push_back(editor ? editor->displayPanel() : -2);
        HeadlessMessageBox::show(flags, title, text);
        return (flags & MessageBoxFlag::yesNo) ? answer : 1;
    }
    std::string lastText() const { return calls().empty() ? std::string() : calls().back().text; }

    SynthEditor* editor = nullptr;
    std::vector<int> panels;
    int answer = 1;
};

// The product's editor, noting what the loading panel shows at each progress report of the
// sample-set loader.
struct ProgressEditor : SynthEditor {
    using SynthEditor::SynthEditor;
    struct Seen {
        int panel;
        float bar;
    };
    void setLoadProgress(int32_t slot, float fraction) override
    {
        SynthEditor::setLoadProgress(slot, fraction);
        Control* bar = findControl("Loading.progress");
        seen.push_back({displayPanel(), bar ? bar->getValue() : -1.0f});
    }
    std::vector<Seen> seen;
};

// One product instance with its editor in a headless window.
struct Instance {
    Instance()
    {
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        editor = new ProgressEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([this](void*, int32_t w, int32_t h) {
            auto made = std::make_unique<HeadlessWindowPort>(w, h);
            port = made.get();
            return made;
        });
    }
    ~Instance()
    {
        editor->close();
        synth.reset(); // deletes its editor
    }
    // The list of that name (a skin may give another control the same name in another case).
    ListDisplay* list(const char* name) const
    {
        for (const auto& layout : editor->skin().tables().layouts)
            for (const auto& group : layout->groups)
                for (const auto& widget : group->widgets)
                    if (auto* found = dynamic_cast<ListDisplay*>(widget->control.get()))
                        if (strcasecmp(widget->fullName.c_str(), name) == 0)
                            return found;
        return nullptr;
    }
    std::vector<uint8_t> chunk(bool preset) const
    {
        void* data = nullptr;
        const int32_t size = synth->getChunk(&data, preset);
        return {static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size};
    }

    // The user types into the window: the keys reach the text edit that has the focus.
    void type(const vst::VstKeyCode& key)
    {
        PortEvent typed;
        typed.kind = PortEvent::Kind::keyDown;
        typed.key = key;
        port->inject(typed);
        editor->idle();
    }

    std::unique_ptr<Synth> synth;
    ProgressEditor* editor = nullptr;
    HeadlessWindowPort* port = nullptr; // the open window's
};

std::vector<std::string> names(const ListDisplay& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.entryCount(); ++i)
        out.push_back(list.entryName(i).substr(1));
    return out;
}

std::string selected(const ListDisplay& list)
{
    const ListDisplay::Entry* e = list.getSelectedEntry(nullptr);
    return e ? e->name : "";
}

struct BrowserPanel : testing::Test {
    using Settings = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            const char* old = std::getenv(name);
            savedEnvironment.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (config / "user").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (config / "machine").c_str(), 1);
        config.mkdir("machine");
        writeSettings({});
        for (const char* folder : {"Presets/Broken", "Presets/Leads", "Presets/Pads", "Skins"})
            content.mkdir(folder);
        // the factory sample library as the build made it
        fs::copy(std::string(ORVAN_BINARY_DIR) + "/factory-content/Samples", content / "Samples",
                 fs::copy_options::recursive);
        test::makeContentFolder(content.path()); // a complete library: no warning at open
        setMessageBoxPresenter(&boxes);

        a = std::make_unique<Instance>();
        ASSERT_EQ(std::string(a->synth->presetsFolder()), content / "Presets/");
        // The catalogs are the process's: made afresh for this content folder.
        sampleCatalog().init(30, (content / "Samples/").c_str(), ".ors", true, 1, nullptr);
        presetCatalog().init(125, a->synth->presetsFolder(), ".fxp", true, 1, (content / "Data.odb").c_str());
        arpCatalog().init(29, a->synth->arpPresetsFolder(), ".oap", false, 1, nullptr);
        gateCatalog().init(29, a->synth->gatePresetsFolder(), ".otp", false, 1, nullptr);
        fxCatalog().init(29, a->synth->effectPresetsFolder(), ".ofx", false, 1, nullptr);
        writePreset("Pads", "PD Warm", 11);
        writePreset("Pads", "PD Glass", 12);
        writePreset("Leads", "LD Alpha", 21);
        char* set = a->synth->presetRecord().oscName(0);
        const std::string ownSet(set, PresetRecord::kOscNameSize);
        std::memset(set, 0, PresetRecord::kOscNameSize);
        std::strcpy(set, "ROM/Nowhere");
        writePreset("Broken", "Lost Samples", 31);
        std::memcpy(set, ownSet.data(), ownSet.size());
        for (Catalog* c : {&sampleCatalog(), &presetCatalog(), &arpCatalog(), &gateCatalog(), &fxCatalog()})
            c->rescan();
        boxes.editor = a->editor;
    }
    void TearDown() override
    {
        b.reset();
        a.reset();
        // Left empty, so that the next product made in this process loads its own library.
        for (Catalog* c : {&sampleCatalog(), &presetCatalog(), &arpCatalog(), &gateCatalog(), &fxCatalog()})
            c->init(c->nameLength(), "", nullptr, true, 1, nullptr);
        setMessageBoxPresenter(nullptr);
        for (const auto& [name, value] : savedEnvironment)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

    void writeSettings(const Settings& extra)
    {
        std::string text = "ContentPath=" + content.path() + "\n";
        for (const auto& [name, value] : extra)
            text += name + "=" + value + "\n";
        config.write("user/Vemo/Orvan/settings.ini", text);
    }
    void writePreset(const char* category, const char* name, int8_t delayByte)
    {
        Synth& synth = *a->synth;
        synth.presetRecord().masterDelay[4] = delayByte;
        std::string programName = name;
        synth.setProgramName(programName.data());
        ASSERT_TRUE(synth.saveProgramFile("%s%s/%s.fxp", synth.presetsFolder(), category, name));
    }
    ListDisplay& categories() const { return *a->list("Library.Category"); }
    ListDisplay& presets() const { return *a->list("Library.Preset"); }
    void open(Instance& instance)
    {
        ASSERT_TRUE(instance.editor->open(nullptr));
        instance.editor->switchScreen(SynthEditor::kLibrary);
        ASSERT_NE(instance.list("Library.Category"), nullptr);
        ASSERT_NE(instance.list("Library.Preset"), nullptr);
    }
    // The user clicks a category: the listener refills the preset list.
    void showCategory(const char* name, uint8_t type = kCatalogFolder)
    {
        const int index = categories().findEntry(name, type);
        ASSERT_GE(index, 0) << name;
        categories().selectIndex(index);
        a->editor->fillPresetList();
    }
    void selectRow(const char* name)
    {
        const int index = presets().findEntry(name, 255);
        ASSERT_GE(index, 0) << name;
        presets().selectIndex(index);
    }
    // Types into the running in-place rename and commits it with Enter, as the user does; the
    // editor's listener then ends the list's rename and hands the text to the editor. Gives
    // the text and whether it changed the entry's name.
    std::pair<std::string, bool> typeRename(ListDisplay& list, const char* text)
    {
        TextEdit* renamer = list.renameEditor();
        EXPECT_NE(renamer, nullptr);
        if (!renamer)
            return {};
        a->type({'a', 0, VstKey::modControl});
        for (const char* c = text; *c; ++c)
            a->type({*c, 0, 0});
        a->type({0, VstKey::enter, 0});
        EXPECT_EQ(renamer->parentFrame(), nullptr) << "the rename has ended";
        char typed[256] = {};
        renamer->getText(typed, sizeof typed);
        return {typed, renamer->wasChanged()};
    }

    TempFolder content, config;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
    test::TestHost host;
    Boxes boxes;
    std::unique_ptr<Instance> a, b;
};

TEST_F(BrowserPanel, ListsFollowTheCatalogAndTheStoredSelection)
{
    BankPropSection& bank = a->synth->presetRecord().bank;
    bank.browserSelection[0] = kCatalogFolder;
    std::strcpy(bank.browserSelection + 1, "pads"); // names match in any case
    std::strcpy(bank.loadedPresetName, "PD Warm");
    bank.selectedRowType = 255;
    open(*a);
    EXPECT_EQ(names(categories()), (std::vector<std::string>{"Broken", "Leads", "Pads"}));
    EXPECT_TRUE(categories().showsIcons());
    EXPECT_EQ(categories().getSelectedEntry(nullptr)->icon, 0);
    EXPECT_EQ(selected(categories()), "Pads");
    // sorted by name without the category codes; the stored row selected; the category beside each
    EXPECT_EQ(names(presets()), (std::vector<std::string>{"PD Glass", "PD Warm"}));
    EXPECT_EQ(selected(presets()), "PD Warm");
    EXPECT_STREQ(presets().getDetailText(0, nullptr), "Pads");

    // A stored selection that names nothing selects the first entry and its first row.
    a->editor->close();
    std::strcpy(bank.browserSelection + 1, "Gone");
    open(*a);
    EXPECT_EQ(selected(categories()), "Broken");
    EXPECT_EQ(selected(presets()), "Lost Samples");

    // A catalog of presets alone has no category to show, so both lists stay empty.
    a->editor->close();
    presetCatalog().init(125, "", ".fxp", true, 1, nullptr);
    presetCatalog().add("Pads/Orphan", nullptr, nullptr, kCatalogFile);
    open(*a);
    EXPECT_EQ(categories().entryCount(), 0);
    EXPECT_EQ(presets().entryCount(), 0);
    a->editor->saveCurrentPreset(); // nothing selected: nothing saved
    EXPECT_FALSE(fs::exists(content / "Presets/Pads/Init.fxp"));
}

TEST_F(BrowserPanel, TheFontSizeSettingSizesTheListText)
{
    struct Case {
        const char* setting;
        float size;
    };
    for (const Case& c : {Case{"0", 10.0f}, Case{"2", 13.0f}}) {
        writeSettings({{"fontSize", c.setting}});
        open(*a);
        ListDisplay& list = presets();
        Rect area;
        list.getViewSize(area);
        EXPECT_EQ(list.visibleRows(), area.height() / 12) << c.setting; // rows of 12 pixels
        // the in-place rename takes the list's font
        a->editor->onPresetMenu("rename");
        ASSERT_NE(list.renameEditor(), nullptr);
        EXPECT_FLOAT_EQ(list.renameEditor()->font().size, c.size) << c.setting;
        Rect field;
        list.renameEditor()->getViewSize(field);
        EXPECT_EQ(field.height(), 12);
        list.endRename();
        a->editor->close();
    }
}

TEST_F(BrowserPanel, CategoriesSearchesAndFavouritesFillThePresetList)
{
    open(*a);
    showCategory("Leads");
    EXPECT_EQ(names(presets()), (std::vector<std::string>{"LD Alpha"}));

    // A new saved search is renamed in place without its prefix; the query lists its presets.
    a->editor->onCategoryMenu("New 'Search'");
    EXPECT_EQ(selected(categories()), "analog");
    EXPECT_EQ(categories().getSelectedEntry(nullptr)->icon, -1);
    auto [text, changed] = typeRename(categories(), "pd");
    EXPECT_EQ(text, "pd");
    EXPECT_TRUE(changed);
    EXPECT_EQ(selected(categories()), "Search: pd");
    EXPECT_EQ(categories().getSelectedEntry(nullptr)->icon, 2);
    EXPECT_EQ(names(presets()), (std::vector<std::string>{"PD Glass", "PD Warm"}));
    EXPECT_STREQ(presets().getDetailText(1, nullptr), "Pads");
    EXPECT_GE(presetCatalog().find("Search: pd", kCatalogSearch), 0);

    // A menu item of the preset list: "add to" puts the row into a favourites list.
    a->editor->onCategoryMenu("new 'favorites'");
    auto [list, unchanged] = typeRename(categories(), "User");
    EXPECT_EQ(list, "User");
    EXPECT_FALSE(unchanged); // taken as it stands: the list keeps its prefix
    EXPECT_EQ(selected(categories()), "Favorites: User");
    EXPECT_EQ(presets().entryCount(), 0);
    showCategory("Search: pd", kCatalogSearch);
    selectRow("PD Warm");
    a->editor->onPresetMenu("Add to Favorites: User");
    EXPECT_GE(presetCatalog().find("Favorites: User/Pads/PD Warm", kCatalogFavouriteMember), 0);
    showCategory("Favorites: User", kCatalogFavourites);
    EXPECT_EQ(names(presets()), (std::vector<std::string>{"PD Warm"}));
    EXPECT_STREQ(presets().getDetailText(0, nullptr), "Pads");

    // "go to original" shows the row in its own category.
    a->editor->onPresetMenu("go to original");
    EXPECT_EQ(selected(categories()), "Pads");
    EXPECT_EQ(selected(presets()), "PD Warm");
    // "remove" from a favourites list takes the member only.
    showCategory("Favorites: User", kCatalogFavourites);
    a->editor->onPresetMenu("remove");
    EXPECT_EQ(presets().entryCount(), 0);
    EXPECT_TRUE(fs::exists(content / "Presets/Pads/PD Warm.fxp"));
    EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(BrowserPanel, TheSaveMenuFollowsTheNameAndTheCategory)
{
    open(*a);
    DropList* menu = dynamic_cast<DropList*>(a->editor->findControl("Preset.Name.context"));
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* programName;
        const char* category;
        uint8_t type;
        const char* item;
    };
    a->editor->onCategoryMenu("New 'Search'");
    a->editor->renameCategoryEntry("analog", false);
    const Case cases[] = {
        {"Mine", "Pads", kCatalogFolder, "save preset"},
        {"", "Pads", kCatalogFolder, "can't save unnamed preset"},
        {"Mine", "Search: analog", kCatalogSearch, "can only save preset to regular category"},
    };
    for (const Case& c : cases) {
        std::string name = c.programName;
        a->synth->setProgramName(name.data());
        showCategory(c.category, c.type);
        ASSERT_EQ(menu->itemCount(), 1) << c.programName << c.category;
        EXPECT_NE(std::string(menu->getItemText(0, nullptr)).find(c.item), std::string::npos)
            << c.programName << c.category << ": " << menu->getItemText(0, nullptr);
    }
}

TEST_F(BrowserPanel, ActivationLoadsThePresetWithTheLoadingPanelAndItsMessages)
{
    open(*a);
    a->editor->ratePreset(4); // nothing loaded from the browser yet: nothing to rate
    for (const char* preset : {"Pads/PD Warm", "Pads/PD Glass", "Leads/LD Alpha"})
        EXPECT_EQ(presetCatalog().userByte("%s", kCatalogFile, preset), 0) << preset;

    showCategory("Leads");
    selectRow("LD Alpha");
    a->editor->loadSelectedPreset();
    PresetRecord& record = a->synth->presetRecord();
    EXPECT_EQ(record.masterDelay[4], 21);
    EXPECT_STREQ(a->synth->presetName(), "LD Alpha");
    EXPECT_EQ(record.bank.browserSelection[0], kCatalogFolder);
    EXPECT_STREQ(record.bank.browserSelection + 1, "Leads");
    EXPECT_STREQ(record.bank.loadedCategory, "Leads");
    EXPECT_STREQ(record.bank.loadedPresetName, "LD Alpha");
    EXPECT_EQ(a->editor->displayPanel(), 0);

    // The rating goes to the preset last loaded and shows when it loads again.
    a->editor->ratePreset(4);
    EXPECT_EQ(presetCatalog().userByte("Leads/LD Alpha", kCatalogFile), 4);
    Control* rating = a->editor->findControl("Rating.Rating");
    ASSERT_NE(rating, nullptr);
    rating->setIntValue(0);
    a->editor->loadSelectedPreset();
    EXPECT_EQ(rating->getIntValue(), 4);

    // Next steps on from the last row of a category into the next one, and the lists follow.
    a->editor->selectNextPreset();
    EXPECT_EQ(selected(categories()), "Pads");
    EXPECT_EQ(selected(presets()), "PD Glass");
    EXPECT_EQ(record.masterDelay[4], 12);
    EXPECT_TRUE(boxes.calls().empty());

    // A preset whose sample set is missing loads and says so while the loading panel shows.
    showCategory("Broken");
    a->editor->loadSelectedPreset();
    EXPECT_EQ(record.masterDelay[4], 31);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].flags, 0x10001u);
    EXPECT_EQ(boxes.calls()[0].title, "Orvan"); // the keys are translated through the skin
    EXPECT_EQ(boxes.lastText(), "Samples used by this preset are missing; it may sound different.");
    EXPECT_EQ(boxes.panels[0], 3);
    EXPECT_EQ(a->editor->displayPanel(), 0);
}

TEST_F(BrowserPanel, TheLoadingPanelShowsTheSampleProgress)
{
    char* set = a->synth->presetRecord().oscName(1);
    std::memset(set, 0, PresetRecord::kOscNameSize);
    std::strcpy(set, "ROM/Pad");
    writePreset("Pads", "PD Sampled", 41);
    presetCatalog().rescan();
    open(*a);
    Control* bar = a->editor->findControl("Loading.progress");
    ASSERT_NE(bar, nullptr);
    bar->setValue(0.25f);
    const float before = bar->getValue();
    a->editor->setLoadProgress(0, 0.5f); // no browser load runs: not ours to show
    EXPECT_FLOAT_EQ(bar->getValue(), before);

    showCategory("Pads");
    selectRow("PD Sampled");
    a->editor->seen.clear();
    a->editor->loadSelectedPreset();
    EXPECT_EQ(a->synth->presetRecord().masterDelay[4], 41);
    ASSERT_FALSE(a->editor->seen.empty());
    float last = 0.0f;
    for (const ProgressEditor::Seen& seen : a->editor->seen) {
        EXPECT_EQ(seen.panel, 3);
        EXPECT_GE(seen.bar, last);
        EXPECT_LE(seen.bar, 1.0f);
        last = seen.bar;
    }
    EXPECT_GT(last, 0.0f);
    EXPECT_EQ(a->editor->displayPanel(), 0);
    EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(BrowserPanel, RenamingAndDeletingThroughTheLists)
{
    open(*a);
    showCategory("Pads");
    selectRow("PD Warm");
    a->editor->loadSelectedPreset();
    a->editor->ratePreset(3);
    a->editor->onPresetMenu("Rename");
    auto [text, changed] = typeRename(presets(), "PD Hot 100%s");
    EXPECT_EQ(text, "PD Hot 100%s");
    ASSERT_TRUE(changed);
    EXPECT_TRUE(fs::exists(content / "Presets/Pads/PD Hot 100%s.fxp"));
    EXPECT_FALSE(fs::exists(content / "Presets/Pads/PD Warm.fxp"));
    EXPECT_EQ(names(presets()), (std::vector<std::string>{"PD Glass", "PD Hot 100%s"}));
    EXPECT_EQ(selected(presets()), "PD Hot 100%s");
    EXPECT_EQ(presetCatalog().userByte("%s", kCatalogFile, "Pads/PD Hot 100%s"), 3); // the rating stays

    // Renaming onto another preset never replaces it; the message takes the name as text.
    a->editor->onPresetMenu("Rename");
    EXPECT_TRUE(typeRename(presets(), "PD Glass").second);
    EXPECT_TRUE(fs::exists(content / "Presets/Pads/PD Hot 100%s.fxp"));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].title, "Cannot rename");

    // Delete asks first while warnings on delete are on; No keeps the file.
    selectRow("PD Glass");
    boxes.answer = 0;
    a->editor->onPresetMenu("delete");
    EXPECT_EQ(boxes.calls().back().flags, 0x20004u);
    EXPECT_EQ(boxes.calls().back().text, "Delete this preset?");
    EXPECT_TRUE(fs::exists(content / "Presets/Pads/PD Glass.fxp"));
    boxes.answer = 1;
    a->editor->onPresetMenu("delete");
    EXPECT_FALSE(fs::exists(content / "Presets/Pads/PD Glass.fxp"));
    EXPECT_EQ(names(presets()), (std::vector<std::string>{"PD Hot 100%s"}));

    // With warnings off it deletes without asking.
    a->editor->close();
    writeSettings({{"warningsDelete", "false"}});
    open(*a);
    showCategory("Pads");
    const size_t asked = boxes.calls().size();
    a->editor->onPresetMenu("delete");
    EXPECT_EQ(boxes.calls().size(), asked);
    EXPECT_EQ(presets().entryCount(), 0);
    EXPECT_FALSE(fs::exists(content / "Presets/Pads/PD Hot 100%s.fxp"));
}

// A rename left open when its screen goes away, or when the host closes the window, ends
// with the list's place in the frame (under ASan a stray editor would show here).
TEST_F(BrowserPanel, AnOpenRenameEndsWithItsList)
{
    open(*a);
    showCategory("Leads");
    a->editor->onCategoryMenu("rename");
    ListDisplay& list = categories();
    TextEdit* renamer = list.renameEditor();
    ASSERT_NE(renamer, nullptr);
    EXPECT_EQ(a->editor->frame()->editingView(), renamer);
    a->editor->switchScreen(SynthEditor::kModulation);
    EXPECT_EQ(renamer->parentFrame(), nullptr);
    EXPECT_EQ(a->editor->frame()->editingView(), nullptr);

    a->editor->switchScreen(SynthEditor::kLibrary);
    a->editor->onCategoryMenu("rename");
    ASSERT_NE(list.renameEditor(), nullptr);
    a->editor->close();
    open(*a);
    EXPECT_EQ(names(categories()), (std::vector<std::string>{"Broken", "Leads", "Pads"}));
}

TEST_F(BrowserPanel, AFailedSaveIsReportedWithTheNameAsText)
{
    open(*a);
    showCategory("Leads");
    fs::remove_all(content / "Presets/Leads");
    std::string name = "Up 100%s%n";
    a->synth->setProgramName(name.data());
    a->editor->saveCurrentPreset();
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].flags, 0x10001u);
    EXPECT_EQ(boxes.calls()[0].title, "Cannot save");
    EXPECT_EQ(boxes.lastText(),
              "The preset Up 100%s%n could not be saved. Check that the content folder is writable and not full.");
    EXPECT_EQ(names(presets()), (std::vector<std::string>{"LD Alpha"}));
}

TEST_F(BrowserPanel, TheSelectionGoesIntoTheBankAndBackThroughAChunk)
{
    open(*a);
    showCategory("Leads");
    selectRow("LD Alpha");
    a->editor->writeBrowserSelection();
    const BankPropSection& bank = a->synth->presetRecord().bank;
    EXPECT_EQ(bank.browserSelection[0], kCatalogFolder);
    EXPECT_STREQ(bank.browserSelection + 1, "Leads");
    EXPECT_STREQ(bank.loadedCategory, "Leads");
    EXPECT_EQ(bank.selectedRowType, 255);
    EXPECT_STREQ(bank.loadedPresetName, "LD Alpha");

    b = std::make_unique<Instance>();
    std::vector<uint8_t> chunk = a->chunk(false);
    ASSERT_GT(b->synth->setChunk(chunk.data(), int32_t(chunk.size()), false), 0);
    ASSERT_TRUE(b->editor->open(nullptr));
    b->editor->switchScreen(SynthEditor::kLibrary);
    EXPECT_EQ(selected(*b->list("Library.Category")), "Leads");
    EXPECT_EQ(selected(*b->list("Library.Preset")), "LD Alpha");
}

TEST_F(BrowserPanel, APresetSavedInOneInstanceLoadsByteIdenticalInAnother)
{
    open(*a);
    PresetRecord& r = a->synth->presetRecord();
    r.masterDelay[4] = 99;
    r.reverb[3] = 17;
    r.arpeggiator[50] = 33;
    r.masterInsert[1].header[0] = 1;
    r.masterInsert[1].params[2][5] = 12;
    std::string name = "Shared";
    a->synth->setProgramName(name.data());
    showCategory("Pads");
    a->editor->saveCurrentPreset();
    EXPECT_EQ(selected(presets()), "Shared");
    const std::vector<uint8_t> saved = a->chunk(true);
    ASSERT_GT(saved.size(), 272u);

    // A second instance lists it from the shared catalog and loads it from its own editor.
    b = std::make_unique<Instance>();
    ASSERT_TRUE(b->editor->open(nullptr));
    b->editor->switchScreen(SynthEditor::kLibrary);
    ListDisplay& theirCategories = *b->list("Library.Category");
    theirCategories.selectIndex(theirCategories.findEntry("Pads", kCatalogFolder));
    b->editor->fillPresetList();
    ListDisplay& theirPresets = *b->list("Library.Preset");
    theirPresets.selectIndex(theirPresets.findEntry("Shared", 255));
    b->editor->loadSelectedPreset();
    EXPECT_STREQ(b->synth->presetName(), "Shared");
    const std::vector<uint8_t> loaded = b->chunk(true);
    ASSERT_EQ(loaded.size(), saved.size());
    // The 256 random bytes differ by design; everything after them is the same.
    EXPECT_TRUE(std::equal(saved.begin() + 272, saved.end(), loaded.begin() + 272));

    // So does the built plug-in, given the file as a host gives it a program file.
    const testhost::ProgramFile file = testhost::readProgramFile(content / "Presets/Pads/Shared.fxp");
    std::string error;
    auto plugin = testhost::Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    ASSERT_TRUE(plugin) << error;
    plugin->setSampleRate(44100);
    plugin->setBlockSize(256);
    ASSERT_GT(plugin->setChunk(file.chunk, true), 0);
    const std::vector<uint8_t> theirs = plugin->getChunk(true);
    ASSERT_EQ(theirs.size(), saved.size());
    EXPECT_TRUE(std::equal(saved.begin() + 272, saved.end(), theirs.begin() + 272));
}

// The three libraries of partial presets: saved under the section's name, listed, loaded,
// renamed and deleted through their lists.
TEST_F(BrowserPanel, PresetKindLibrariesSaveLoadRenameAndDelete)
{
    open(*a);
    PresetRecord& record = a->synth->presetRecord();
    struct Case {
        const char* list;
        const char* folder;
        const char* extension;
        void (SynthEditor::*save)();
        void (SynthEditor::*load)();
        void (SynthEditor::*menu)(const char*);
        char* name;    // the section's name
        int8_t* value; // a byte the file carries
        const char* saved;
        int screen, panelByte, panel; // where the list shows
    };
    record.masterInsert[0].header[1] = 0; // a chorus
    const Case cases[] = {
        {"Arpeggiator_lib.Preset", "Arp Presets", ".oap", &SynthEditor::saveArpPreset, &SynthEditor::loadArpPreset,
         &SynthEditor::onArpLibraryMenu, reinterpret_cast<char*>(record.arpeggiator),
         &record.arpeggiator[50], "Bouncy", SynthEditor::kArpeggiator, 5, 1},
        {"TranceGate_lib.Preset", "TG Presets", ".otp", &SynthEditor::saveGatePreset, &SynthEditor::loadGatePreset,
         &SynthEditor::onGateLibraryMenu, reinterpret_cast<char*>(record.tranceGate),
         &record.tranceGate[41], "Choppy", SynthEditor::kTranceGate, 6, 1},
        {"IFX_lib.Preset", "FX Presets", ".ofx", &SynthEditor::saveFxSlotPreset, &SynthEditor::loadFxPreset,
         &SynthEditor::onFxLibraryMenu, record.masterInsert[0].name,
         &record.masterInsert[0].params[0][3], "CH Wide", SynthEditor::kMix, 4, 2},
    };
    const char* sectionNames[] = {"Bouncy", "Choppy", "Wide"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.list);
        record.bank.editorState[c.panelByte] = int8_t(c.panel);
        a->editor->switchScreen(c.screen);
        ListDisplay* list = a->list(c.list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->entryCount(), 0);
        std::memset(c.name, 0, 32);
        std::strcpy(c.name, sectionNames[i]);
        *c.value = 42;
        (a->editor->*c.save)();
        const fs::path file = content / (std::string(c.folder) + "/" + c.saved + c.extension);
        ASSERT_TRUE(fs::exists(file));
        if (i == 0) {
            EXPECT_EQ(fs::file_size(file), 480u);
        }
        EXPECT_EQ(names(*list), (std::vector<std::string>{c.saved}));

        *c.value = 7;
        list->selectIndex(0);
        (a->editor->*c.load)();
        EXPECT_EQ(*c.value, 42);

        (a->editor->*c.menu)("Rename");
        ASSERT_NE(list->renameEditor(), nullptr);
        EXPECT_TRUE(typeRename(*list, "Renamed").second);
        EXPECT_TRUE(fs::exists(content / (std::string(c.folder) + "/Renamed" + c.extension)));
        EXPECT_EQ(names(*list), (std::vector<std::string>{"Renamed"}));
        EXPECT_EQ(selected(*list), "Renamed");

        (a->editor->*c.menu)("Delete");
        EXPECT_EQ(boxes.calls().back().flags, 0x20004u);
        EXPECT_EQ(list->entryCount(), 0);
        EXPECT_FALSE(fs::exists(content / (std::string(c.folder) + "/Renamed" + c.extension)));
    }
    // Both effect slots go into one file of their own.
    a->editor->saveAllFxPreset();
    EXPECT_TRUE(fs::exists(content / "FX Presets/XFX Wide.ofx"));
    EXPECT_EQ(names(*a->list("IFX_lib.Preset")), (std::vector<std::string>{"XFX Wide"}));
}

} // namespace
} // namespace orvan
