/*
 * Runs the kit's own file dialog without a display and plays a user's choices into it. A factory
 * gives the dialog a headless port, and a hook called in each round of its loop injects the next
 * step of a script. When the steps run out the hook destroys the port, so a dialog that refused a
 * choice still ends. Most checks go through the file selector and compare its count and path with
 * files made in a temporary folder; the last asks the folder browser directly.
 */
#include "gui/dialogs/FileSelector.h"
#include "gui/dialogs/FolderBrowser.h"
#include "gui/dialogs/KitFileDialog.h"
#include "platform/window/HeadlessWindowPort.h"
#include "platform/window/X11KeyMap.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;
using L = FileDialogLayout;

// One round of the dialog's loop: the events injected before it reads its window.
using Round = std::vector<PortEvent>;

PortEvent mouse(PortEvent::Kind kind, int32_t x, int32_t y, uint32_t time)
{
    PortEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = PortState::left;
    e.state = kind == PortEvent::Kind::buttonDown ? PortState::left : 0;
    e.time = time;
    return e;
}

// Rounds are a second apart on the window's clock, so clicks of different rounds never pair
// into a double click.
struct Script {
    std::deque<Round> rounds;
    uint32_t clock = 1000;

    // With times = 2 both clicks go into one round: from a clock of 2000 the presses are at 2000
    // and 2040 and the releases at 2010 and 2050, close enough to pair.
    Script& click(int32_t x, int32_t y, int times = 1)
    {
        clock += 1000;
        Round round;
        for (int i = 0; i < times; ++i) {
            round.push_back(mouse(PortEvent::Kind::buttonDown, x, y, clock + 40 * i));
            round.push_back(mouse(PortEvent::Kind::buttonUp, x, y, clock + 40 * i + 10));
        }
        rounds.push_back(round);
        return *this;
    }
    Script& click(const Rect& r) { return click((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // The index counts visible rows from 0, folders included, and assumes a list that has not been
    // scrolled.
    Script& row(int index, int times)
    {
        return click(L::list.left + 20, L::list.top + index * L::rowHeight + L::rowHeight / 2, times);
    }
    // Sends one key per byte, so the text must be ASCII. The closing Enter ends the edit of the
    // name field; pressing OK is a separate step.
    Script& type(const std::string& text)
    {
        Round round;
        for (char c : text) {
            PortEvent e;
            e.kind = PortEvent::Kind::keyDown;
            e.key.character = c;
            round.push_back(e);
        }
        PortEvent enter;
        enter.kind = PortEvent::Kind::keyDown;
        enter.key.virt = VstKey::enter;
        round.push_back(enter);
        rounds.push_back(round);
        return *this;
    }
    Script& close()
    {
        PortEvent e;
        e.kind = PortEvent::Kind::closeRequested;
        rounds.push_back(Round{e});
        return *this;
    }
};

struct KitDialog : testing::Test {
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("orvan-kitdialog-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        for (const char* name : {"a.osk", "b.orp", "notes.txt", "sub/c.osk"})
            std::ofstream(root / name) << "x";
        // The dialog owns the port; the fixture keeps a plain pointer for the hook, replaced for
        // each new dialog and usable just while that dialog runs.
        dialog.setPortFactory([this](const std::string& title, int32_t width, int32_t height) {
            titles.push_back(title);
            auto made = std::make_unique<HeadlessWindowPort>(width, height);
            port = made.get();
            return made;
        });
        // Each round injects the next step; once the script is done the window goes away,
        // which cancels a dialog still open.
        dialog.setRoundHook([this] {
            ++rounds;
            if (script.rounds.empty()) {
                port->destroy();
                return;
            }
            for (const PortEvent& e : script.rounds.front())
                port->inject(e);
            script.rounds.pop_front();
        });
        setFileDialogBackend(&dialog);
    }
    void TearDown() override
    {
        setFileDialogBackend(nullptr);
        fs::remove_all(root);
    }

    fs::path root;
    KitFileDialog dialog;
    HeadlessWindowPort* port = nullptr;
    Script script;
    std::vector<std::string> titles;
    int rounds = 0;
};

// Row numbers follow the list: sub is 0, a.osk 1, b.orp 2, and notes.txt 3 once the filter is
// widened. When saving, a name without a dot gets the first type's extension, so "bank" becomes
// bank.osk; "my.set" and ".._evil" already contain a dot and stay as typed.
TEST_F(KitDialog, ScriptedChoices)
{
    const char* kTypes = "Skins|osk|Expansions|orp";
    struct Case {
        const char* name;
        const char* start; // under root
        bool save;
        Script script;
        const char* chosen; // under root; null for a cancel
    };
    // The root lists sub/, a.osk, b.orp (all types of the request); notes.txt is filtered out.
    const Case cases[] = {
        {"double click a file", "", false, Script().row(1, 2), "a.osk"},
        {"into a folder and choose there", "", false, Script().row(0, 2).row(0, 2), "sub/c.osk"},
        {"up a folder, then choose", "sub", false, Script().click(L::up).row(2, 2), "b.orp"},
        {"a click fills the name, OK opens it", "", false, Script().row(2, 1).click(L::ok), "b.orp"},
        {"the filter button widens the list", "", false, Script().click(L::filter).row(3, 2), "notes.txt"},
        {"cancel", "", false, Script().row(1, 1).click(L::cancel), nullptr},
        {"the close button cancels", "", false, Script().close(), nullptr},
        {"save with a typed name", "", true, Script().click(L::name).type("bank").click(L::ok), "bank.osk"},
        {"save keeps a typed extension", "sub", true, Script().click(L::name).type("my.set").click(L::ok),
         "sub/my.set"},
        // The name field turns a path separator into "_", so a typed path stays one name.
        {"a name up a folder stays in it", "sub", true, Script().click(L::name).type("../evil").click(L::ok),
         "sub/.._evil"},
        {"a name with a folder stays one name", "", true, Script().click(L::name).type("sub/x").click(L::ok),
         "sub_x.osk"},
        {"a name of dots is refused", "sub", true, Script().click(L::name).type("..").click(L::ok), nullptr},
        {"open wants an existing file", "", false, Script().click(L::name).type("none.osk").click(L::ok), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook removes each step as it plays it, so it works on a copy, and the number of
        // steps must be taken before the dialog runs.
        script = c.script;
        rounds = 0;
        const size_t steps = script.rounds.size();
        FileSelector selector;
        selector.setInitialFolder((root / c.start).c_str());
        char out[512] = "old";
        const int count = selector.select(out, sizeof out, "Pick", kTypes, c.save, false);
        EXPECT_EQ(count, c.chosen ? 1 : 0);
        EXPECT_EQ(std::string(out), c.chosen ? (root / c.chosen).string() : "");
        if (!c.chosen) { // a refused choice keeps the dialog open to the end of the script
            // Fewer rounds than steps would mean that the dialog closed before the last one, for
            // instance by accepting a name it should refuse.
            EXPECT_GE(rounds, int(steps));
        }
    }
    EXPECT_EQ(titles.front(), "Pick");
    EXPECT_FALSE(fs::exists(root.parent_path() / "evil"));
}

// The double click enters sub without choosing it; OK then takes the folder being shown. The
// selector remembers the parent, so the next request would start beside the chosen folder.
TEST_F(KitDialog, FolderChoiceTakesTheFolderShown)
{
    script = Script().row(0, 2).click(L::ok);
    FileSelector selector;
    selector.setInitialFolder(root.c_str());
    char out[512];
    EXPECT_EQ(selector.selectFolder(out, sizeof out, nullptr), 1);
    EXPECT_EQ(std::string(out), (root / "sub").string());
    EXPECT_EQ(selector.rememberedFolder(), root.string());
}

TEST_F(KitDialog, APathLongerThanTheCallersBufferIsLeftOut)
{
    script = Script().row(1, 2);
    FileSelector selector;
    selector.setInitialFolder(root.c_str());
    // The fixture folder's name alone is longer than 8 bytes, so the file is chosen in the dialog
    // but cannot be returned, and the result looks like a cancel.
    char out[8];
    EXPECT_EQ(selector.select(out, sizeof out, nullptr, "Skins|osk", false, false), 0);
    EXPECT_STREQ(out, "");
}

// Asks the browser directly because the dialog's name field turns separators into underscores, so
// names with a slash would not reach this check through it. Even "a/b", which stays below the
// folder, is refused: a name must be a single path component.
TEST_F(KitDialog, NamesThatWouldLeaveTheFolderAreRefused)
{
    FileDialogSpec spec;
    spec.command = FileCommand::save;
    spec.initialFolder = (root / "sub").string();
    spec.defaultExtension = "osk";
    const FolderBrowser browser(spec);
    for (const char* name : {"", ".", "..", "../evil", "/etc/passwd", "a/b"}) {
        std::string path;
        EXPECT_FALSE(browser.accept(name, path)) << name;
    }
    std::string path;
    // Leading dots alone are no reason to refuse: "..x" is an ordinary name. It contains a dot, so
    // the default extension is not added.
    ASSERT_TRUE(browser.accept("..x", path));
    EXPECT_EQ(path, (root / "sub" / "..x").string());
}

} // namespace
} // namespace orvan
