// The frame's window under a private Xvfb: a full present and an idle call with
// nothing to draw.
#include "gui/Control.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "platform/window/X11WindowPort.h"
#include "tools/gui-scene/HeadlessFrame.h"
#include "tools/xvfb/XvfbServer.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <memory>

namespace orvan {
namespace {

// Measures the X11 window port with a frame that holds a grid of controls. OpenEditor creates a
// parent window, opens the port on it and paints once, leaving frame null if the server, the
// display or the port is not available. Both benchmarks check frame before their loops; one then
// repeats a full blit, the other an idle call.
constexpr int32_t kWidth = 1000, kHeight = 700;
constexpr int kControls = 200;

// A host window with an open frame of kControls controls, everything drawn once.
struct OpenEditor {
    test::XvfbServer server;
    Display* display = nullptr;
    Window parent = 0;
    test::QuietEditor editor;
    std::unique_ptr<Frame> frame;

    explicit OpenEditor(float zoom)
    {
        if (!server.running() || !(display = XOpenDisplay(nullptr)))
            return;
        const int32_t w = int32_t(kWidth * zoom), h = int32_t(kHeight * zoom);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(w), unsigned(h), 0, 0, 0);
        XMapWindow(display, parent);
        // The port receives only the window id, not this connection, so the buffered requests must
        // reach the server before the port is opened.
        XSync(display, False);
        std::unique_ptr<WindowPort> port = openX11WindowPort(parent, w, h);
        if (!port)
            return;
        frame = std::make_unique<Frame>(Rect{0, 0, kWidth, kHeight}, std::move(port), &editor, zoom);
        for (int i = 0; i < kControls; ++i) {
            // Twenty columns by ten rows: i = 199 gives x = 950 and y = 630, so the last control
            // ends at 990, 690, inside the frame.
            const int32_t x = (i % 20) * 50, y = (i / 20) * 70;
            frame->addView(new Control(Rect{x, y, x + 40, y + 60}, nullptr, nullptr));
        }
        DrawContext& context = *frame->drawContext();
        for (int32_t y = 0; y < kHeight; y += 10) {
            context.setDrawColor(Color{uint8_t(y), uint8_t(255 - y / 3), 90, 255});
            context.fillRectI(Rect{0, y, kWidth, y + 10}, 0.0f, 0);
        }
        frame->idle();
        frame->port()->sync();
    }
    ~OpenEditor()
    {
        // The frame owns the port opened on the parent window, so it goes before that window is
        // destroyed.
        frame.reset();
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
};

void BM_FullFramePresent(benchmark::State& state)
{
    const float zoom = float(state.range(0)) / 100.0f;
    OpenEditor open(zoom);
    if (!open.frame) {
        state.SkipWithError("no X server");
        return;
    }
    DrawContext& context = *open.frame->drawContext();
    for (auto _ : state) {
        context.blit(Rect{0, 0, kWidth, kHeight});
        open.frame->port()->sync(); // until the server has the pixels
    }
    // Items are window pixels: at 150 percent each iteration counts 1500 x 1050 = 1575000.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth * zoom) * int64_t(kHeight * zoom));
}
BENCHMARK(BM_FullFramePresent)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_IdleNothingDirty(benchmark::State& state)
{
    OpenEditor open(1.0f);
    if (!open.frame) {
        state.SkipWithError("no X server");
        return;
    }
    for (auto _ : state)
        open.frame->idle();
}
BENCHMARK(BM_IdleNothingDirty)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvan
