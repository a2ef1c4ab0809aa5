#include "content/ContentLibrary.h"
#include "content/ContentSearchSteps.h"
#include "editor/SynthEditor.h"
#include "gui/TextEdit.h"
#include "gui/dialogs/ScriptedFileDialog.h"
#include "platform/Scrambler.h"
#include "platform/SettingsStore.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"

#include "ContentPackages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// The product and its editor (headless, built-in skin) with a scratch settings folder, with
// or without a content folder the settings point at.
struct EditorContent : testing::Test {
    void SetUp() override
    {
        // The search state belongs to the process, not to an editor, so an earlier test's search
        // would otherwise count as this test's own.
        ContentSearchSteps::resetProcessState();
        fs::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override
    {
        // Null when a test ends before make; otherwise the editor has to close while its synth
        // still exists.
        if (editor)
            editor->close();
        // Deletes the attached editor too, so the raw editor pointer is not deleted here.
        synth.reset();
        ContentSearchSteps::resetProcessState();
        setFileDialogBackend(nullptr);
        fs::remove_all(root);
    }
    // Builds the product but leaves the editor closed, so that a test can still set search sources
    // and the stored screen before open. romFiles goes to makeContentFolder: 1 writes the test
    // tone alone, the default a complete sample set.
    void make(bool withContent, int romFiles = test::kCompleteSampleRom)
    {
        // The folder and the setting that points at it are written before the Synth is
        // constructed, so the product starts with both in place.
        if (withContent) {
            test::makeContentFolder(content, romFiles);
            test::setContentPathSetting(config, content);
        }
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    }
    // Idle steps until done holds; the search and the import run on their own threads.
    template <typename Done>
    bool idleUntil(Done done)
    {
        // Gives up after 20000 steps of at least 1 ms, so a hung worker fails the test after 20
        // seconds or more instead of blocking it.
        for (int step = 0; step < 20000 && !done(); ++step) {
            editor->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks once more, so that a condition met by the last step still counts.
        return done();
    }
    std::string text(const char* control) const
    {
        // A missing control, or one that is not a TextEdit, gives "<missing>", so the comparison
        // fails with a readable text instead of a null access.
        auto* edit = dynamic_cast<TextEdit*>(editor->findControl(control));
        char buffer[256] = {};
        return edit ? edit->getText(buffer, sizeof buffer) : "<missing>";
    }
    bool shown(const char* group) const
    {
        // A group can exist in the layouts without being on screen; it counts as shown only while
        // attached.
        GroupInstance* g = editor->layouts().findGroup(group);
        return g && g->attached;
    }
    // Editor state kept in the preset bank. Tests write a screen number to byte 0 before open and
    // expect the editor to open on that screen.
    int8_t* bank() { return synth->presetRecord().bank.editorState; }
    std::string shownMessages() const
    {
        std::string all;
        for (const auto& m : messages.shown)
            all += "[" + m.title + ": " + m.text + "] ";
        return all;
    }
    std::string tr(const char* key) const { return editor->translate(key); }

    // The process id keeps test programs running at the same time out of each other's folders.
    // Declared before config and content, whose initialisers read it.
    const std::string root = (fs::temp_directory_path() / ("orvan-editorcontent-" + std::to_string(::getpid()))).string() + "/";
    const std::string config = root + "config";
    const std::string content = root + "content/";
    test::TestHost host;
    // Declared before synth and so destroyed after it, which keeps the presenter registered for as
    // long as the product exists.
    test::RecordedMessages messages;
    std::unique_ptr<Synth> synth;
    // Owned by synth once attached.
    SynthEditor* editor = nullptr;
};

TEST_F(EditorContent, OpensOnTheBusyScreenUntilTheSearchFindsContentThenOnTheStoredScreen)
{
    test::FakeDrives drives(root + "fake/");
    drives.add("a");
    // The content lies two folders below the mount of drive b, so the search has to descend into
    // the second drive to find it.
    const std::string found = drives.add("b") + "Music/Lib/";
    test::makeContentFolder(found, 1); // the test tone alone
    make(false);
    editor->setContentSearchSources(drives.sources());
    bank()[0] = SynthEditor::kTranceGate;

    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->screen(), SynthEditor::kBusyStatus);
    EXPECT_TRUE(shown("BusyStatus"));
    EXPECT_FALSE(shown("TranceGate"));
    EXPECT_TRUE(editor->isInputBlocked());
    EXPECT_TRUE(editor->contentSearchPending());

    ASSERT_TRUE(idleUntil([&] { return !editor->contentSearchPending(); }));
    EXPECT_EQ(contentPath(), found);
    char stored[512] = {};
    // A separate store reads the value back, which shows that the path reached the settings and
    // not just the running product.
    SettingsStore(config, {}).read("Software\\Vemo\\Orvan\\", "ContentPath", stored, sizeof stored, "");
    EXPECT_EQ(stored, found);
    EXPECT_EQ(text("BusyStatus.status"), "Searching ORVAN content, please wait");
    // rfind with position 0 matches only at the start of the text; the 2 counts the fake drives a
    // and b.
    EXPECT_EQ(text("BusyStatus.currentFile").rfind("Volumes: 2 ", 0), 0u) << text("BusyStatus.currentFile");
    // the found content is loaded and checked, then the editor is usable on its stored screen
    EXPECT_STRNE(synth->skinsFolder(), "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, tr("ERR_GENERAL_H"));
    EXPECT_EQ(messages.shown[0].text, tr("ERR_SMP_ONLY_TEST_B"));
    EXPECT_EQ(editor->screen(), SynthEditor::kTranceGate);
    EXPECT_TRUE(shown("TranceGate"));
    EXPECT_FALSE(shown("BusyStatus"));
    EXPECT_EQ(editor->displayPanel(), 0);
    EXPECT_FALSE(editor->isInputBlocked());
}

TEST_F(EditorContent, WithoutContentAnywhereTheBusyScreenSaysSoOncePerProcess)
{
    test::FakeDrives drives(root + "fake/");
    drives.add("empty");
    make(false);
    editor->setContentSearchSources(drives.sources());
    ScriptedFileDialog dialog;
    setFileDialogBackend(&dialog);

    // The process state is not reset between rounds, so the second open must add no message and
    // the count stays at 2.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(editor->open(nullptr));
        ASSERT_TRUE(idleUntil([&] { return !editor->contentSearchPending(); }));
        EXPECT_EQ(text("BusyStatus.status"), "Content NOT found");
        EXPECT_EQ(text("BusyStatus.currentFile"), "Please unload ORVAN");
        EXPECT_EQ(editor->screen(), SynthEditor::kBusyStatus);
        EXPECT_TRUE(editor->isInputBlocked());
        ASSERT_EQ(messages.shown.size(), 2u) << "round " << round; // asked once, answered once
        // The recorder answers 1, taken as Yes, which leads to the second message.
        EXPECT_TRUE(messages.shown[0].flags & MessageBoxFlag::yesNo);
        EXPECT_EQ(messages.shown[0].text, tr("ERR_NO_CONTENT_B"));
        EXPECT_EQ(messages.shown[1].text, tr("ERR_NO_CONTENT_YES_B"));
        // nothing to import into
        editor->chooseAndImportPackages();
        EXPECT_TRUE(dialog.shown.empty());
        EXPECT_FALSE(editor->importRunning());
        editor->close();
        EXPECT_FALSE(ContentSearchSteps::searchThreadRunning());
    }
}

TEST_F(EditorContent, WithContentTheStoredScreenShowsAndCloseSavesTheLibraryCache)
{
    make(true, 1);
    bank()[0] = SynthEditor::kArpeggiator;
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->screen(), SynthEditor::kArpeggiator);
    EXPECT_FALSE(editor->isInputBlocked());
    EXPECT_FALSE(editor->contentSearchPending());
    EXPECT_FALSE(ContentSearchSteps::searchStarted());
    ASSERT_EQ(messages.shown.size(), 1u); // the factory samples are checked at every open
    EXPECT_EQ(messages.shown[0].text, tr("ERR_SMP_ONLY_TEST_B"));
    EXPECT_EQ(text("Preset.Name"), synth->presetName());

    // the busy spinners start at 0 and turn each idle step, the middle one backwards
    Control* busy[3] = {editor->findControl("BusyStatus.busy1"), editor->findControl("BusyStatus.busy2"),
                        editor->findControl("BusyStatus.busy3")};
    for (Control* spinner : busy) {
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(spinner->getValue(), 0.0f);
    }
    for (int step = 0; step < 5; ++step)
        editor->idle();
    EXPECT_GT(busy[0]->getValue(), 0.0f);
    // The middle spinner turns backwards from 0 and wraps to the top of its range, so after five
    // steps it is still above one half.
    EXPECT_GT(busy[1]->getValue(), 0.5f);
    EXPECT_GT(busy[2]->getValue(), busy[0]->getValue());

    // Removed while the editor is open, so the file can exist afterwards only if close wrote it.
    fs::remove(content + "Data.odb");
    editor->close();
    EXPECT_TRUE(fs::exists(content + "Data.odb"));
}

TEST_F(EditorContent, ChosenPackagesInstallOnAWorkerWhileTheBusyScreenShows)
{
    make(true);
    ASSERT_TRUE(editor->open(nullptr));
    messages.shown.clear(); // only the import's own
    const std::string skin = root + "packages/Night.osk";
    const std::string expansion = root + "packages/Pads.orp";
    const std::string preset(30000, 'p');
    ASSERT_TRUE(test::makePackage(skin, {{"Info.osd", "1 2.2.0 Night_Blue Ann NB A_blue_skin"}, {"Skin.xml", "<skin/>"}},
                                  ScrambleKey::skin));
    ASSERT_TRUE(test::makePackage(expansion, {{"Samples/Pads/!Info.oed", "9 2.2.0 Pads Ann PD pads"},
                                              {"Presets/Pads/Warm.fxp", preset}},
                                  ScrambleKey::expansion));
    ScriptedFileDialog dialog;
    setFileDialogBackend(&dialog);
    // Two good packages and one that was never written: the missing one must be reported without
    // stopping the others.
    dialog.answer({expansion, skin, root + "packages/gone.orp"});
    // Leaves the opening screen, so the check at the end shows that the editor returns to the
    // screen the import started from.
    editor->switchScreen(SynthEditor::kSystem);

    editor->chooseAndImportPackages();
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].command, FileCommand::multipleLoad);
    EXPECT_EQ(dialog.shown[0].title, "Locate Orvan content files");
    ASSERT_GE(dialog.shown[0].filters.size(), 2u);
    EXPECT_EQ(dialog.shown[0].filters[0].patterns, std::vector<std::string>{"*.orp"});
    EXPECT_EQ(dialog.shown[0].filters[1].patterns, std::vector<std::string>{"*.osk"});
    // the busy screen shows at once, and takes no input, while the worker installs
    ASSERT_TRUE(editor->importRunning());
    // No idle step has run since the choice, so these checks see what chooseAndImportPackages set
    // up itself.
    EXPECT_EQ(editor->screen(), SynthEditor::kBusyStatus);
    EXPECT_EQ(editor->displayPanel(), SynthEditor::kImportPanel);
    EXPECT_TRUE(editor->isInputBlocked());
    EXPECT_EQ(text("BusyStatus.status"), "Importing ORVAN content, please wait");

    ASSERT_TRUE(idleUntil([&] { return !editor->importRunning(); }));
    // The skin is installed as the scrambled package, byte for byte, with the underscore of
    // Night_Blue turned into a space in the file name. The expansion is unpacked instead, so its
    // preset compares equal to the plain bytes.
    EXPECT_EQ(test::readBytes(std::string(synth->skinsFolder()) + "Night Blue.osk"), test::readBytes(skin));
    EXPECT_EQ(test::readBytes(content + "Presets/Pads/Warm.fxp"), preset);
    // One message sums up all three files, and the failed one appears in it by file name without
    // its folder.
    ASSERT_EQ(messages.shown.size(), 1u) << shownMessages();
    EXPECT_EQ(messages.shown[0].title, tr("NTC_EXP_IMPORT_H"));
    EXPECT_TRUE(messages.shown[0].flags & MessageBoxFlag::errorIcon); // the missing package's line
    EXPECT_NE(messages.shown[0].text.find("\"gone.orp\" - " + tr("NTC_EXP_IMPORT_NOACCESS_B")), std::string::npos);
    EXPECT_EQ(editor->screen(), SynthEditor::kSystem);
    EXPECT_EQ(editor->displayPanel(), 0);
    EXPECT_FALSE(editor->isInputBlocked());
}

TEST_F(EditorContent, TheDesktopsPackagesAreImportedOnRescan)
{
    make(true);
    ASSERT_TRUE(editor->open(nullptr));
    messages.shown.clear();
    const std::string desktop = root + "Desktop/";
    const std::string skin = desktop + "Night.osk";
    ASSERT_TRUE(test::makePackage(skin, {{"Info.osd", "1 2.2.0 Night_Blue Ann NB A_blue_skin"}}, ScrambleKey::skin));
    ::setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    // The desktop variable is set around this call alone, so the folder must be looked up before
    // it returns.
    editor->rescanDesktop();
    ::unsetenv("XDG_DESKTOP_DIR");
    ASSERT_TRUE(idleUntil([&] { return !editor->importRunning(); }));
    EXPECT_EQ(test::readBytes(std::string(synth->skinsFolder()) + "Night Blue.osk"), test::readBytes(skin));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(messages.shown[0].flags & MessageBoxFlag::errorIcon);
}

TEST_F(EditorContent, ClosingDuringAnImportLeavesTheContentWhole)
{
    make(true);
    ASSERT_TRUE(editor->open(nullptr));
    constexpr int kMembers = 40;
    std::vector<std::pair<std::string, std::string>> members;
    // Forty files of 20000 equal letters, the letter cycling with the number: P0 and P26 hold 'a',
    // P27 holds 'b'.
    for (int n = 0; n < kMembers; ++n)
        members.emplace_back("Presets/Many/P" + std::to_string(n) + ".fxp", std::string(20000, char('a' + n % 26)));
    const std::string expansion = root + "packages/Many.orp";
    ASSERT_TRUE(test::makePackage(expansion, members, ScrambleKey::expansion));

    editor->importPackageFiles({expansion});
    // Closes without a single idle step, so the import may be at any stage; close must still end
    // it before returning.
    editor->close();
    EXPECT_FALSE(editor->importRunning());
    int present = 0;
    for (const auto& member : members)
        present += fs::exists(content + member.first);
    // Either outcome is valid, 0 or 40 files, depending on how far the worker got; a number in
    // between would be a half-installed expansion.
    EXPECT_TRUE(present == 0 || present == kMembers) << present << " of " << kMembers;
    // No entry directly in the content folder may start with ".import-", whichever way the import
    // ended.
    for (const auto& item : fs::directory_iterator(content))
        EXPECT_NE(item.path().filename().string().rfind(".import-", 0), 0u) << item.path();
}

} // namespace
} // namespace orvan
