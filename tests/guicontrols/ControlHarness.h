/*
 * Gives the control tests a frame without a real window, a way to send it mouse input and a record
 * of what a control reports. A bench builds the frame on a headless port, takes the control under
 * test through add() and turns calls such as click() into port events, idling the frame after each
 * so that a test can look at the result at once. Pressed buttons and a running clock carry over
 * from call to call, so the order of calls matters.
 */
#pragma once

#include "../gui/PngBytes.h"
#include "gui/Bitmap.h"
#include "gui/Control.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "platform/window/HeadlessWindowPort.h"

#include <memory>
#include <vector>

namespace orvan::test {

constexpr uint32_t kLeft = PortState::left, kRight = PortState::right, kMiddle = PortState::middle;
constexpr uint32_t kShift = PortState::shift, kCtrl = PortState::ctrl;

// Every value the listener heard, in order.
struct ValueLog : ControlListener {
    std::vector<float> values;
    std::vector<int32_t> ints;
    void valueChanged(Control* c) override
    {
        // Both readings are taken during the call, so values[i] and ints[i] belong to the same
        // report.
        values.push_back(c->getValue());
        ints.push_back(c->getIntValue());
    }
};

// A sprite grid our own code draws: frame n is filled with colours[n] (opaque).
inline std::unique_ptr<Bitmap> spriteGrid(int32_t columns, int32_t rows, int32_t frameWidth, int32_t frameHeight,
    const std::vector<Color>& colours)
{
    const int32_t width = columns * frameWidth, height = rows * frameHeight;
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < height; ++y) {
        // A PNG row starts with its filter type; 0 means that the pixel bytes follow unfiltered.
        raw.push_back(0);
        for (int32_t x = 0; x < width; ++x) {
            // Frames count left to right, then down: with 2 columns of 10 x 5 frames, pixel (13,
            // 7) gives 1 * 2 + 1 = 3. Frames without a colour come out opaque black.
            const size_t n = size_t((y / frameHeight) * columns + x / frameWidth);
            const Color c = n < colours.size() ? colours[n] : Color{0, 0, 0, 255};
            raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
        }
    }
    const std::vector<uint8_t> png = makePng(uint32_t(width), uint32_t(height), 8, 6, raw);
    auto bitmap = std::make_unique<Bitmap>("grid", png.data(), png.size(), nullptr);
    bitmap->setColumns(columns);
    bitmap->setRows(rows);
    return bitmap;
}

// An editor that takes every call and does nothing.
struct QuietEditor : FrameEditor {
    bool isInputBlocked() const override { return false; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
    void mouseEnteredControl(View*) override {}
    void mouseMovedOverControl(View*) override {}
    void mouseExitedControl(View*) override {}
    void onGesture(const char*) override {}
    void switchSkin(const char*) override {}
};

// A headless frame holding one control under test, and the input a window would give.
struct Bench {
    // Declared before the frame, which is given its address, so that it is destroyed after the
    // frame.
    QuietEditor editor;
    HeadlessWindowPort* port;
    std::unique_ptr<Frame> frame;
    uint32_t held = 0;
    uint32_t time = 1000;
    uint32_t gap = 500; // between events: never a double click unless asked

    explicit Bench(int32_t width = 200, int32_t height = 100)
        : port(new HeadlessWindowPort(width, height)),
          frame(std::make_unique<Frame>(Rect{0, 0, width, height}, std::unique_ptr<WindowPort>(port), &editor, 1.0f))
    {
    }

    template <typename T>
    T* add(std::unique_ptr<T> control)
    {
        T* raw = control.release();
        frame->addView(raw);
        frame->idle();
        return raw;
    }

    void send(PortEvent::Kind kind, int32_t x, int32_t y, uint32_t button, uint32_t mods)
    {
        PortEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = button;
        e.state = held | mods;
        e.time = time;
        time += gap;
        port->inject(e);
        frame->idle();
    }
    void move(int32_t x, int32_t y, uint32_t mods = 0) { send(PortEvent::Kind::mouseMove, x, y, 0, mods); }
    void down(int32_t x, int32_t y, uint32_t button = kLeft, uint32_t mods = 0)
    {
        // Set before sending, so that the press event's own state already shows the button; up()
        // clears it first, so a release no longer shows it.
        held |= button;
        send(PortEvent::Kind::buttonDown, x, y, button, mods);
    }
    void up(int32_t x, int32_t y, uint32_t button = kLeft, uint32_t mods = 0)
    {
        held &= ~button;
        send(PortEvent::Kind::buttonUp, x, y, button, mods);
    }
    void click(int32_t x, int32_t y, uint32_t button = kLeft, uint32_t mods = 0)
    {
        down(x, y, button, mods);
        up(x, y, button, mods);
    }
    void doubleClick(int32_t x, int32_t y)
    {
        // The four events come 10 apart. The extra gap at the end puts the next event 510 after
        // the last release, so it cannot count as a third click.
        gap = 10;
        click(x, y);
        click(x, y);
        gap = 500;
        time += gap;
    }
    void wheel(int32_t x, int32_t y, float steps)
    {
        // Does not go through send(): held buttons and keys are not passed on, and the clock does
        // not advance.
        PortEvent e;
        e.kind = PortEvent::Kind::wheel;
        e.x = x;
        e.y = y;
        e.wheel = steps;
        e.time = time;
        port->inject(e);
        frame->idle();
    }
    // A pixel of the frame's last drawn picture (B, G, R, A in memory).
    Color pixel(int32_t x, int32_t y)
    {
        const PixelView v = frame->drawContext()->frontView();
        const uint8_t* p = v.pixels + size_t(y) * size_t(v.stride) + size_t(x) * 4;
        return Color{p[2], p[1], p[0], p[3]};
    }
};

} // namespace orvan::test
