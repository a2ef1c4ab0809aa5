// GoogleTest before Xlib, whose None and Bool are macros.
#include "../guiwindow/X11Fixture.h"

#include "gui/DropList.h"

#include <cstdlib>
#include <string>

namespace orvan {
namespace {

using namespace test;

class X11PopupMenuTest : public X11Test {};

struct Heard : ControlListener {
    std::vector<int32_t> chosen;
    void valueChanged(Control* c) override { chosen.push_back(c->getIntValue()); }
};

// A click opens the menu inside the frame's idle call; xdotool, running beside it,
// answers with the keyboard or the mouse.
TEST_F(X11PopupMenuTest, AClickOpensTheMenuAndTheKeyboardChooses)
{
    if (std::system("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    struct Row {
        const char* what;
        const char* answer; // shell commands once the menu is open
        std::vector<int32_t> chosen;
    };
    // The menu takes the keyboard just after it shows: keys sent before that are lost, so the
    // answer leaves a loaded machine some room.
#define MENU_OPEN "xdotool search --sync --onlyvisible --name '^Orvan menu$' >/dev/null; sleep 0.4; "
    const Row rows[] = {
        {"Down Down Enter", "xdotool key --delay 80 Down Down Return", {1}},
        {"Down Down Up Enter", "xdotool key --delay 80 Down Down Down Up Return", {1}},
        {"into the submenu and back", "xdotool key --delay 80 Up Right Down Left Down Down Return", {1}},
        {"Escape", "xdotool key Escape", {}},
        {"a click outside", "xdotool mousemove 280 90 click 1", {}},
        {"a click on an entry", "xdotool mousemove 60 90 click 1", {2}},
        {"a click in the submenu", "xdotool key --delay 80 Up Right; sleep 0.2; " MENU_OPEN "xdotool mousemove 150 137 click 1", {1}},
    };
    makeParent(300, 120);
    std::unique_ptr<WindowPort> port = openX11WindowPort(parent, 300, 120);
    ASSERT_TRUE(port);
    CallLog log;
    RecordingEditor editor(log);
    Frame frame(Rect{0, 0, 300, 120}, std::move(port), &editor, 1.0f);
    Heard heard;
    DropList sub(Rect{}, nullptr, nullptr, nullptr, 0);
    sub.setEntries("x|y", -1);
    auto* list = new DropList(Rect{10, 10, 110, 30}, &heard, nullptr, nullptr, LabelFlag::checkMarks);
    list->setEntries("One|-|Two|Three", -1);
    list->addSubmenu(&sub, "More");
    frame.addView(list);
    frame.idle();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        heard.chosen.clear();
        list->selectItem(0, false);
        const std::string command = std::string("(xdotool mousemove 50 20 click 1; " MENU_OPEN) + row.answer +
            "; touch " + ::testing::TempDir() + "menu-done) &";
        const std::string done = ::testing::TempDir() + "menu-done";
        std::remove(done.c_str());
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(pumpUntil(frame, [&] { return std::system(("test -e " + done).c_str()) == 0; }));
        frame.idle();
        EXPECT_EQ(heard.chosen, row.chosen);
        EXPECT_EQ(frame.editingView(), nullptr);
    }
}

} // namespace
} // namespace orvan
