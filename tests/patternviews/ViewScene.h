#pragma once

#include "gui/Control.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "tools/gui-scene/HeadlessFrame.h"

#include <memory>

namespace orvan::test {

struct CountingListener : ControlListener {
    int changes = 0;
    void valueChanged(Control*) override { ++changes; }
};

// A headless frame holding one view at the frame's corner; input goes in as the window
// gives it (held buttons follow presses and releases) and is dispatched by the frame.
struct ViewScene : HeadlessFrame {
    static constexpr uint32_t L = PortState::left, R = PortState::right, M = PortState::middle;
    static constexpr uint32_t kShift = PortState::shift, kCtrl = PortState::ctrl, kAlt = PortState::alt;

    uint32_t held = 0;
    uint32_t time = 1000;

    ViewScene(int32_t width, int32_t height, View* view) : HeadlessFrame(width, height)
    {
        frame->addView(view);
        frame->idle();
    }

    void send(PortEvent::Kind kind, int32_t x, int32_t y, uint32_t button, uint32_t mods)
    {
        PortEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = button;
        e.state = held | mods;
        e.time = time += 700; // never a double click
        port->inject(e);
        frame->idle();
    }
    void down(int32_t x, int32_t y, uint32_t button, uint32_t mods = 0)
    {
        held |= button;
        send(PortEvent::Kind::buttonDown, x, y, button, mods);
    }
    void move(int32_t x, int32_t y, uint32_t mods = 0) { send(PortEvent::Kind::mouseMove, x, y, 0, mods); }
    void up(int32_t x, int32_t y, uint32_t button, uint32_t mods = 0)
    {
        held &= ~button;
        send(PortEvent::Kind::buttonUp, x, y, button, mods);
    }
    void click(int32_t x, int32_t y, uint32_t button, uint32_t mods = 0)
    {
        down(x, y, button, mods);
        up(x, y, button, mods);
    }
    // The back buffer's colour at a frame pixel (B, G, R, A bytes).
    Color pixel(int32_t x, int32_t y) const
    {
        const uint8_t* p = frame->drawContext()->frontView().at(x, y);
        return Color{p[2], p[1], p[0], p[3]};
    }
};

} // namespace orvan::test
