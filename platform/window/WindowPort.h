#pragma once

#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvan {

// Rectangle in window pixels; right and bottom are exclusive.
struct PortRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return left >= right || top >= bottom; }
    bool operator==(const PortRect&) const = default;
};

// An image to show: 32-bit pixels, bytes B, G, R, A, rows from the top.
struct PortImage {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

// Bits of PortEvent::state: the buttons held after the event and the modifier keys.
namespace PortState {
constexpr uint32_t left = 0x1;
constexpr uint32_t right = 0x2;
constexpr uint32_t middle = 0x4;
constexpr uint32_t buttons = left | right | middle;
constexpr uint32_t shift = 0x10000;
constexpr uint32_t ctrl = 0x20000;
constexpr uint32_t alt = 0x40000;
} // namespace PortState

enum class PortCursor { standard, wait, sizeWestEast, sizeNorthSouth, sizeAll, sizeNorthEastSouthWest, sizeNorthWestSouthEast };

enum class PortDropKind { files = 0, text = 1 };

struct PortEvent {
    enum class Kind { mouseMove, buttonDown, buttonUp, wheel, keyDown, keyUp, expose, drop, closeRequested, closed, focusLost };
    Kind kind = Kind::mouseMove;
    int32_t x = 0; // pointer in window pixels
    int32_t y = 0;
    uint32_t button = 0; // the PortState button bit that went down or up
    uint32_t state = 0;  // PortState bits after the event
    uint32_t time = 0;   // milliseconds of the window system's clock; wraps
    float wheel = 0.0f;  // steps, positive away from the user
    vst::VstKeyCode key{};
    PortRect area;       // expose: the part of the window to paint again
    PortDropKind dropKind = PortDropKind::files;
    std::vector<std::string> dropItems; // the paths, or the one text
};

// The frame's window as the kit sees it: events come out of pump, pictures go in
// through present. One thread (the host's GUI thread) calls everything.
class WindowPort {
public:
    using Handler = std::function<void(const PortEvent&)>;

    virtual ~WindowPort() = default;

    // False once the window is gone (destroyed with its parent, or closed).
    virtual bool isAlive() const = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // Hands every pending event to handler, in order, and returns.
    virtual void pump(const Handler& handler) = 0;
    // Shows the source part of image in the window rectangle, stretched by the nearest
    // pixel when the sizes differ.
    virtual void present(const PortImage& image, const PortRect& source, const PortRect& window) = 0;
    // Waits until everything presented has reached the window.
    virtual void sync() = 0;
    // Blocks until an event is pending or timeoutMs have passed.
    virtual void wait(int timeoutMs) = 0;
    virtual void setCursor(PortCursor cursor) = 0;
    // While set, keys typed into the window come out of pump (a text edit has the focus);
    // otherwise the window takes no keys and the host forwards them.
    virtual void setKeyFocus(bool focus) = 0;
    // The window's top-left corner on the screen; false when the window is gone.
    virtual bool screenPosition(int32_t& x, int32_t& y) const = 0;
    virtual uint32_t doubleClickTime() const = 0;
    // The window system's handle of the window (an X11 window id), 0 for none.
    virtual uintptr_t nativeHandle() const = 0;
};

// Copies the source part of image into the destination, which stands for the window
// rectangle, choosing for every window pixel the nearest source pixel.
void stretchNearest(const PortImage& image, const PortRect& source, const PortRect& window, uint8_t* destination,
    int32_t destinationStride);

} // namespace orvan
