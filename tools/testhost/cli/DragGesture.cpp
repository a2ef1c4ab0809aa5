/*
 * Turns the text of a --drag option into a gesture and plays it on the X server as pointer input.
 * Each injected event is followed by a sync, an idle call and a report, so the printed lines
 * belong to the step that caused them. The report keeps two counters into the plug-in's record
 * lists and prints only what was added since the last step.
 */
#include "tools/testhost/cli/DragGesture.h"

#include "tools/testhost/Plugin.h"

#include <X11/extensions/XTest.h>

#include <charconv>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <vector>

namespace orvan::testhost::cli {

namespace {

constexpr int kStepPixels = 4; // a drag arrives as many small moves
constexpr unsigned kLeftButton = 1;

// Reads the integer that starts at the position and moves the position past the following comma.
// After the last field it becomes size + 1, which tells a finished text from a trailing comma:
// "1,2,3" ends at 6 of 5 and passes, "1,2,3," ends at 6 of 6 and is refused by the caller.
int field(const std::string& text, size_t& at)
{
    const size_t end = text.find(',', at);
    const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    int value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character it cannot use, so the end pointer is compared too;
    // otherwise "12px" would pass as 12.
    if (part.empty() || ec != std::errc() || ptr != part.data() + part.size())
        throw std::runtime_error("--drag: expected X,Y,DY, got '" + text + "'");
    at = end == std::string::npos ? text.size() + 1 : end + 1;
    return value;
}

} // namespace

DragGesture parseDragGesture(const std::string& text)
{
    size_t at = 0;
    DragGesture drag;
    drag.x = field(text, at);
    drag.y = field(text, at);
    drag.dy = field(text, at);
    if (at <= text.size())
        throw std::runtime_error("--drag: expected X,Y,DY, got '" + text + "'");
    return drag;
}

bool performDrag(Display* display, Window window, const DragGesture& drag, Plugin& plugin,
                 const std::function<void()>& idle)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Fake motion takes coordinates of the root window. They are translated once, so the window
    // must stay where it is during the drag.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), drag.x, drag.y, &rootX, &rootY, &child);
    const int screen = DefaultScreen(display);
    // What the host was told during one step, in its order: an edit begins before the
    // mouse-down it belongs to and ends after the mouse-up.
    size_t editsSeen = 0, automationSeen = 0;
    std::set<int32_t> automated;
    const auto report = [&] {
        const std::vector<EditRecord> edits = plugin.edits();
        const std::vector<AutomationRecord> automation = plugin.automation();
        for (size_t i = editsSeen; i < edits.size(); ++i)
            if (edits[i].begin)
                std::printf("beginEdit %d\n", edits[i].index);
        for (size_t i = automationSeen; i < automation.size(); ++i) {
            std::printf("automate %d %.6f\n", automation[i].index, double(automation[i].value));
            automated.insert(automation[i].index);
        }
        for (size_t i = editsSeen; i < edits.size(); ++i)
            if (!edits[i].begin)
                std::printf("endEdit %d\n", edits[i].index);
        editsSeen = edits.size();
        automationSeen = automation.size();
    };
    // Each event reaches the server before the editor looks for it.
    const auto send = [&] {
        XSync(display, False);
        idle();
        report();
    };
    const auto moveTo = [&](int y) {
        XTestFakeMotionEvent(display, screen, rootX, y, CurrentTime);
        send();
    };

    // The counters in report start at zero, so records from before the drag must be gone or they
    // would be printed as part of it.
    plugin.clearRecords();
    moveTo(rootY);
    XTestFakeButtonEvent(display, kLeftButton, True, CurrentTime);
    send();
    // The loop stops short of the full distance and the move after it lands exactly: dy -10 goes
    // to -4, -8, -10, and dy 8 goes to 4, 8 without a repeat.
    const int direction = drag.dy < 0 ? -1 : 1;
    for (int moved = kStepPixels; moved < direction * drag.dy; moved += kStepPixels)
        moveTo(rootY + direction * moved);
    moveTo(rootY + drag.dy);
    XTestFakeButtonEvent(display, kLeftButton, False, CurrentTime);
    send();
    // The set gives each automated parameter once, in index order, with its value after the
    // release.
    for (int32_t index : automated)
        std::printf("parameter %d %.6f\n", index, double(plugin.getParameter(index)));
    return true;
}

} // namespace orvan::testhost::cli
