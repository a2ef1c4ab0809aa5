// GoogleTest before Xlib, whose None and Bool are macros.
#include "../guiwindow/X11Fixture.h"

#include "gui/TextEdit.h"

#include <cstdlib>
#include <string>

namespace orvan {
namespace {

using namespace test;

class X11TextEdit : public X11Test {};

struct Heard : ControlListener {
    std::vector<std::string> texts;
    void valueChanged(Control* c) override { texts.emplace_back(static_cast<TextEdit*>(c)->getText(nullptr, 0)); }
};

TEST_F(X11TextEdit, TakesTypedUtf8AndEnter)
{
    if (std::system("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    makeParent(300, 100);
    std::unique_ptr<WindowPort> port = openX11WindowPort(parent, 300, 100);
    ASSERT_TRUE(port);
    CallLog log;
    RecordingEditor editor(log);
    Frame frame(Rect{0, 0, 300, 100}, std::move(port), &editor, 1.0f);
    Heard heard;
    auto* edit = new TextEdit(Rect{20, 20, 280, 50}, &heard, "old name", nullptr, 0);
    frame.addView(edit);
    frame.idle();

    ASSERT_EQ(std::system("xdotool mousemove 100 35 click 1"), 0);
    ASSERT_TRUE(pumpUntil(frame, [&] { return edit->isEditing(); }));
    // Everything is selected: the typed text replaces it. The euro sign has no Latin-1
    // key symbol and comes only through the input method's UTF-8.
    // xdotool binds a spare key code to each character the key map lacks and unbinds it
    // right after: the window reads the keys while it types, as it would read a user's.
    ASSERT_EQ(std::system("(xdotool type --delay 120 'Grüße 5€' && xdotool key --delay 60 BackSpace Left k Return) &"), 0);
    ASSERT_TRUE(pumpUntil(frame, [&] { return !edit->isEditing(); }));
    EXPECT_STREQ(edit->getText(nullptr, 0), "Grüße k5");
    EXPECT_EQ(heard.texts, (std::vector<std::string>{"Grüße k5"}));
    EXPECT_EQ(frame.keyFocus(), nullptr);
}

TEST_F(X11TextEdit, FocusTakenByAnotherWindowEndsTheEdit)
{
    if (std::system("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    makeParent(300, 100);
    std::unique_ptr<WindowPort> port = openX11WindowPort(parent, 300, 100);
    ASSERT_TRUE(port);
    CallLog log;
    RecordingEditor editor(log);
    Frame frame(Rect{0, 0, 300, 100}, std::move(port), &editor, 1.0f);
    Heard heard;
    auto* edit = new TextEdit(Rect{20, 20, 280, 50}, &heard, "", nullptr, 0);
    frame.addView(edit);
    frame.idle();
    ASSERT_EQ(std::system("xdotool mousemove 100 35 click 1"), 0);
    ASSERT_TRUE(pumpUntil(frame, [&] { return edit->isEditing(); }));
    ASSERT_EQ(std::system("xdotool type --delay 20 'abc'"), 0);
    ASSERT_TRUE(pumpUntil(frame, [&] { return edit->lineEditor().text() == "abc"; }));

    Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 400, 0, 50, 50, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    ASSERT_TRUE(pumpUntil(frame, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(display, other, &a) && a.map_state == IsViewable;
    }));
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(pumpUntil(frame, [&] { return !edit->isEditing(); }));
    EXPECT_STREQ(edit->getText(nullptr, 0), "abc");
    EXPECT_EQ(heard.texts, (std::vector<std::string>{"abc"}));
    // The keyboard stays with the window that took it.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_EQ(focus, other);
    XDestroyWindow(display, other);
}

} // namespace
} // namespace orvan
