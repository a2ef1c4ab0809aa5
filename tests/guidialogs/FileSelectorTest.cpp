/*
 * Tests how a file request becomes a dialog and how the chosen paths come back to the caller. The
 * first tests use a scripted backend that records each request and returns prepared answers; the
 * others run a shell script, found first on PATH, in place of the desktop's chooser program. Where
 * a selector is used, a backend must be set before it is called and cleared before that backend is
 * destroyed. Paths come back in the caller's buffer as a list of zero-terminated strings closed by
 * another zero.
 */
#include "gui/dialogs/DesktopFileDialog.h"
#include "gui/dialogs/FileSelector.h"
#include "gui/dialogs/ScriptedFileDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// The global backend points at a member of this fixture, so TearDown() must clear it before the
// fixture is destroyed.
struct Scripted : testing::Test {
    void SetUp() override { setFileDialogBackend(&dialog); }
    void TearDown() override { setFileDialogBackend(nullptr); }
    ScriptedFileDialog dialog;
    FileSelector selector{7};
    char out[256];
};

// The type list is read as name|extension pairs. Two types on load give their own filters, then
// one joining both, which is preselected at index 2, then any type. A single type gets no joined
// filter, and saving adds neither extra. A null list or one without a full pair falls back to "all
// (.*)".
TEST_F(Scripted, TypeListsOfTheRequests)
{
    struct Case {
        const char* spec;
        bool save;
        bool multi;
        std::vector<FileFilter> filters;
        int selected;
        FileCommand command;
    } cases[] = {
        {"Skins|osk|Expansions|orp", false, true,
         {{"Skins (.osk)", {"*.osk"}}, {"Expansions (.orp)", {"*.orp"}},
          {"All Types: (*.osk;*.orp)", {"*.osk", "*.orp"}}, {"Any Type (*.*)", {"*.*"}}},
         2, FileCommand::multipleLoad},
        {"Skins|osk", false, false, {{"Skins (.osk)", {"*.osk"}}, {"Any Type (*.*)", {"*.*"}}}, 0, FileCommand::load},
        {"Presets|fxp|Banks|fxb", true, false, {{"Presets (.fxp)", {"*.fxp"}}, {"Banks (.fxb)", {"*.fxb"}}}, 0,
         FileCommand::save},
        {nullptr, false, false, {{"all (.*)", {"*.*"}}, {"Any Type (*.*)", {"*.*"}}}, 0, FileCommand::load},
        {"odd", false, false, {{"all (.*)", {"*.*"}}, {"Any Type (*.*)", {"*.*"}}}, 0, FileCommand::load},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that index 0 is the current request; after the loop it is the
        // last one.
        dialog.shown.clear();
        EXPECT_EQ(selector.select(out, sizeof out, nullptr, c.spec, c.save, c.multi), 0);
        ASSERT_EQ(dialog.shown.size(), 1u);
        const FileDialogSpec& shown = dialog.shown[0];
        EXPECT_EQ(shown.filters, c.filters) << (c.spec ? c.spec : "(none)");
        EXPECT_EQ(shown.selectedFilter, c.selected);
        EXPECT_EQ(shown.command, c.command);
        EXPECT_EQ(shown.title, c.save && !c.multi ? "Save" : "Load");
    }
    EXPECT_EQ(dialog.shown[0].defaultExtension, "");
    selector.select(out, sizeof out, "Export", "Presets|fxp", true, false);
    EXPECT_EQ(dialog.shown.back().defaultExtension, "fxp");
    EXPECT_EQ(dialog.shown.back().title, "Export");
}

TEST_F(Scripted, ChosenPathsFillTheCallersBufferAndTheFolderIsRemembered)
{
    selector.setInitialFolder("/home/u/In");
    dialog.answer({"/home/u/In/a.orp", "/home/u/In/b.orp"});
    EXPECT_EQ(selector.select(out, sizeof out, nullptr, "Expansions|orp", false, true), 2);
    // Each path takes 16 characters and a zero, 34 bytes for both; the six bytes after them must
    // be zero too.
    EXPECT_EQ(std::string(out, 40), std::string("/home/u/In/a.orp\0/home/u/In/b.orp\0\0\0\0\0\0\0", 40));
    EXPECT_EQ(dialog.shown[0].initialFolder, "/home/u/In");
    EXPECT_EQ(selector.rememberedFolder(), "/home/u/In");

    dialog.answer({"/home/u/Data"});
    EXPECT_EQ(selector.selectFolder(out, sizeof out, "Content folder"), 1);
    EXPECT_STREQ(out, "/home/u/Data");
    // For a chosen folder its parent is remembered, not the folder itself.
    EXPECT_EQ(selector.rememberedFolder(), "/home/u");
    EXPECT_TRUE(dialog.shown.back().filters.empty());

    dialog.answer({});
    // Filled with x so that the zero found after the cancel must have been written by the call.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(selector.select(out, sizeof out, nullptr, nullptr, false, false), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(selector.rememberedFolder(), "/home/u");

    // paths that do not fit are left out whole; the list's last zero stays inside the buffer
    char small[20];
    // The first path has 20 characters and needs 21 bytes, so it is skipped. The other two take 7
    // each, and with the last zero the list uses 15 of 20. The result counts paths written, not
    // paths chosen.
    dialog.answer({"/a/0123456789abc.orp", "/b.orp", "/c.orp"});
    EXPECT_EQ(selector.select(small, sizeof small, nullptr, nullptr, false, true), 2);
    EXPECT_EQ(std::string(small, 15), std::string("/b.orp\0/c.orp\0\0", 15));
    EXPECT_EQ(selector.rememberedFolder(), ""); // the first path written names no folder
    dialog.answer({"/a/0123456789/0123456789.orp"});
    EXPECT_EQ(selector.select(small, sizeof small, nullptr, nullptr, true, false), 0);
    EXPECT_EQ(small[0], 0);
}

// A stand-in for the desktop chooser on PATH: it keeps its arguments, one per line in a file,
// and prints what the test asks for.
struct FakeChooser : testing::Test {
    void SetUp() override
    {
        fs::create_directories(bin);
        oldPath = std::getenv("PATH");
        setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(root);
    }
    void install(const char* name, const std::string& answer, int status)
    {
        const fs::path script = bin / name;
        // A line of "--" closes each argument, so one that contains line breaks can be told from
        // several. The answer serves as printf's format inside single quotes: \n in it becomes a
        // line break, and it must hold no quote or percent sign.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > '" +
                                     (root / "args").string() + "'\nprintf '" + answer + "'\nexit " +
                                     std::to_string(status) + "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    std::vector<std::string> arguments() const
    {
        std::ifstream in(root / "args");
        std::vector<std::string> args;
        std::string line, current;
        while (std::getline(in, line)) {
            if (line == "--") {
                args.push_back(current);
                current.clear();
            } else {
                // Rejoins an argument that spans lines: "--separator=" followed by an empty line
                // becomes "--separator=\n".
                current += (current.empty() ? "" : "\n") + line;
            }
        }
        return args;
    }
    fs::path root = fs::temp_directory_path() / ("orvan-chooser-" + std::to_string(::getpid()));
    fs::path bin = root / "bin";
    std::string oldPath;
};

TEST_F(FakeChooser, ZenityGetsItsArgumentsAsTheyStand)
{
    install("zenity", "/x/one.osk\\n/x/two $(b).osk\\n", 0);
    DesktopFileDialog desktop;
    ASSERT_EQ(desktop.tool(), DesktopFileDialog::Tool::zenity);
    setFileDialogBackend(&desktop);
    FileSelector selector;
    selector.setInitialFolder((root / "it's \"here\"").c_str());
    char out[128];
    // If a shell expanded this title, the touch would leave a file, which is looked for below.
    const std::string title = "Load $(touch " + (root / "pwned").string() + ") `id`; 'q'";
    EXPECT_EQ(selector.select(out, sizeof out, title.c_str(), "Skins|osk|Expansions|orp", false, true), 2);
    setFileDialogBackend(nullptr);
    EXPECT_EQ(std::string(out, 30), std::string("/x/one.osk\0/x/two $(b).osk\0\0\0\0", 30));
    EXPECT_FALSE(fs::exists(root / "pwned"));
    // The preselected filter leads and the rest follow in a circle: indexes 2, 3, 0, 1.
    const std::vector<std::string> expected = {
        "--file-selection",
        "--title=" + title,
        "--filename=" + (root / "it's \"here\"").string() + "/",
        "--multiple",
        "--separator=\n",
        "--file-filter=All Types: (*.osk;*.orp) | *.osk *.orp",
        "--file-filter=Any Type (*.*) | *.*",
        "--file-filter=Skins (.osk) | *.osk",
        "--file-filter=Expansions (.orp) | *.orp",
    };
    EXPECT_EQ(arguments(), expected);
}

TEST_F(FakeChooser, KdialogWhenThereIsNoZenityAndACancel)
{
    install("kdialog", "", 1);
    DesktopFileDialog desktop;
    // The script folder is put in front of PATH, not in its place, so an installed zenity can
    // still be found.
    if (desktop.tool() == DesktopFileDialog::Tool::zenity)
        GTEST_SKIP() << "a real zenity is installed";
    ASSERT_EQ(desktop.tool(), DesktopFileDialog::Tool::kdialog);
    std::vector<std::string> paths;
    FileDialogSpec spec;
    spec.command = FileCommand::directory;
    spec.title = "Folder";
    spec.initialFolder = "/srv";
    EXPECT_FALSE(desktop.run(spec, paths));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--title", "Folder", "--getexistingdirectory", "/srv/"}));
}

} // namespace
} // namespace orvan
