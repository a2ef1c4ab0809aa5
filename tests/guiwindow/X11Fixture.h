#pragma once

// GoogleTest before Xlib, whose None and Bool are macros.
#include <gtest/gtest.h>

#include "../guiframe/FrameProbes.h"
#include "platform/window/X11WindowPort.h"
#include "tools/xvfb/XvfbServer.h"

#include <X11/Xlib.h>
#include <functional>
#include <memory>

namespace orvan::test {

// A private X server, a connection of the test's own, and a parent window standing in
// for the host's.
class X11Test : public ::testing::Test {
protected:
    static constexpr int kPollStepMs = 10;
    static constexpr int kPollSteps = 1000; // a bound for a stuck server, not a timing

    void SetUp() override
    {
        if (!XvfbServer::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        XInitThreads();
        server_ = std::make_unique<XvfbServer>();
        ASSERT_TRUE(server_->running());
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override
    {
        if (parent)
            XDestroyWindow(display, parent);
        if (display)
            XCloseDisplay(display);
        server_.reset();
    }

    // The host's window, mapped at the screen's top-left corner.
    Window makeParent(int width, int height)
    {
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height), 0,
            0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        return parent;
    }

    // Runs the frame's idle calls (and handler, for the test's own connection) until
    // done says so or the bound is reached.
    bool pumpUntil(Frame& frame, const std::function<bool()>& done, const std::function<void(XEvent&)>& handler = {})
    {
        for (int i = 0; i < kPollSteps; ++i) {
            frame.idle();
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (handler)
                    handler(event);
            }
            if (done())
                return true;
            frame.port()->wait(kPollStepMs);
        }
        return false;
    }

    Display* display = nullptr;
    Window parent = 0;

private:
    std::unique_ptr<XvfbServer> server_;
};

} // namespace orvan::test
