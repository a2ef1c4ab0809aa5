#pragma once

#include "platform/window/WindowPort.h"

#include <memory>

namespace orvan {

// Opens a child window of the given X11 window on a display connection of its own (the
// DISPLAY of the environment). Null when there is no parent, no display or the parent
// is not a window.
std::unique_ptr<WindowPort> openX11WindowPort(uintptr_t parent, int32_t width, int32_t height);

} // namespace orvan
