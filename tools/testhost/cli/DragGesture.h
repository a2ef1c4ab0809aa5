#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace orvan::testhost {
class Plugin;
}

namespace orvan::testhost::cli {

// A mouse drag as a user makes it: press at a point of the editor window, move by dy pixels
// (negative is up) in small steps, release.
struct DragGesture {
    int x = 0;
    int y = 0;
    int dy = 0;
};

// "X,Y,DY"; throws std::runtime_error for anything else.
DragGesture parseDragGesture(const std::string& text);

// Performs the drag through the X server's test extension, so the editor gets real pointer
// events, idling the editor after each step, and prints what the host was told as it came:
// "beginEdit N", "automate N VALUE", "endEdit N"; then "parameter N VALUE" for every automated
// parameter as the plug-in reports it. False when the server has no test extension.
bool performDrag(Display* display, Window window, const DragGesture& drag, Plugin& plugin,
                 const std::function<void()>& idle);

} // namespace orvan::testhost::cli
