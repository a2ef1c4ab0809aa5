/*
 * Drives a message box on an X display as a user would and checks the answer it returns. Each case
 * runs show on a second thread, since it blocks until the box is answered. Meanwhile the test
 * thread finds the window by its title, waits for it to take the keyboard and sends fake input
 * through XTest. The answer comes back through a future.
 */
#include "../guiwindow/X11Fixture.h"

#include "gui/X11MessageBox.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <future>
#include <thread>

namespace orvan {
namespace {

class X11MessageBoxTest : public test::X11Test {
protected:
    // The top-level window titled title, 0 while there is none.
    Window findWindow(const char* title)
    {
        Window root, parentWindow, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        // Looks only at direct children of the root, so a box that a window manager had put inside
        // a frame window would not be found.
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parentWindow, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(display, children[i], &name) && name) {
                    if (std::string(name) == title)
                        found = children[i];
                    XFree(name);
                }
            }
            XFree(children);
        }
        return found;
    }

    // Presses and releases the key that carries symbol. No modifier is held, so symbol must be one
    // the key gives unshifted.
    void key(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        // XTest requests wait in Xlib's output buffer; without the flush they could stay there
        // while the test waits on the future.
        XFlush(display);
    }
};

TEST_F(X11MessageBoxTest, KeysAndClicksAnswerTheBox)
{
    enum Action { pressReturn, pressEscape, tabThenReturn, clickFirstButton };
    struct Case {
        const char* name;
        unsigned flags;
        Action action;
        int answer;
    };
    // The first button answers 1 and the second 0. Flags of 0 give OK alone, where Escape has no
    // cancel to choose and answers 1.
    const Case cases[] = {
        {"Return takes OK", MessageBoxFlag::okCancel | MessageBoxFlag::errorIcon, pressReturn, 1},
        {"Escape cancels", MessageBoxFlag::okCancel, pressEscape, 0},
        {"Tab moves to No", MessageBoxFlag::yesNo | MessageBoxFlag::warningIcon, tabThenReturn, 0},
        {"Escape on a box with only OK", 0, pressEscape, 1},
        {"a click on Yes", MessageBoxFlag::yesNo, clickFirstButton, 1},
    };
    X11MessageBox presenter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing c by reference holds because the future is waited for within the same round of
        // the loop.
        std::future<int> answer = std::async(std::launch::async, [&] {
            return presenter.show(c.flags, c.name, "The sample set \"Grand Piano\" is missing. It may have been "
                                                   "moved or deleted.\nLoad the preset without it?");
        });
        Window box = 0;
        for (int i = 0; i < kPollSteps && !box; ++i) {
            // Titles differ from row to row, so a box of an earlier row cannot be taken for this
            // one.
            box = findWindow(c.name);
            if (!box)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollStepMs));
        }
        ASSERT_NE(box, 0u);
        // The box takes the keyboard once it has seen itself mapped; keys sent before that
        // would go nowhere.
        Window focus = 0;
        for (int i = 0; i < kPollSteps && focus != box; ++i) {
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus != box)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollStepMs));
        }
        EXPECT_EQ(focus, box) << "the box never took the keyboard";
        XWindowAttributes attributes;
        XGetWindowAttributes(display, box, &attributes);
        EXPECT_EQ(attributes.map_state, IsViewable);
        switch (c.action) {
        case pressReturn: key(XK_Return); break;
        case pressEscape: key(XK_Escape); break;
        case tabThenReturn:
            key(XK_Tab);
            key(XK_Return);
            break;
        // For a box 400 wide at x 0, x is 400 - 20 - 96 - 10 - 48 = 226, the middle of a first
        // button spanning 178 to 274; y lies 34 above the bottom edge. The box is a child of the
        // root, so its attributes are already the root coordinates XTest needs.
        case clickFirstButton: {
            // Two buttons of 96 x 28, 10 apart, 20 from the right and bottom edges.
            const int x = attributes.x + attributes.width - 20 - 96 - 10 - 48;
            const int y = attributes.y + attributes.height - 20 - 14;
            // The pointer has to move first, because a fake button event happens wherever the
            // pointer is.
            XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
            XTestFakeButtonEvent(display, 1, True, 0);
            XTestFakeButtonEvent(display, 1, False, 0);
            XFlush(display);
            break;
        }
        }
        // A box that does not answer is closed from here, so a failure ends the test.
        if (answer.wait_for(std::chrono::milliseconds(kPollSteps * kPollStepMs)) != std::future_status::ready) {
            ADD_FAILURE() << "the box did not answer";
            XDestroyWindow(display, box);
            XFlush(display);
        }
        // Blocks until show returns, which is why a silent box is destroyed first.
        const int got = answer.get();
        EXPECT_EQ(got, c.answer);
    }
}

} // namespace
} // namespace orvan
