#pragma once

#include "platform/window/WindowPort.h"

#include <memory>

namespace orvan {

// A window of its own on the screen rather than a child of a host's window.
struct X11TopLevel {
    const char* title = "";
    bool dialog = true; // a transient dialog of fixed size, centred on the screen
    // A popup menu: no window manager frame, at (x, y) on the screen, holding the pointer
    // and the keyboard while it is open (clicks outside it arrive outside its size).
    bool popup = false;
    int32_t x = 0;
    int32_t y = 0;
};

// Opens a child window of the given X11 window on a display connection of its own (the
// DISPLAY of the environment). Null when there is no parent, no display or the parent
// is not a window.
std::unique_ptr<WindowPort> openX11WindowPort(uintptr_t parent, int32_t width, int32_t height);

// Opens a top-level window; its window manager's close button gives closeRequested.
std::unique_ptr<WindowPort> openX11TopLevelPort(const X11TopLevel& options, int32_t width, int32_t height);

} // namespace orvan
