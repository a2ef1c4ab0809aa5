// Redraw costs of the standard controls through the frame, each repainted over its
// background and blitted to a headless window: one knob turned to a new frame, and a
// 500-entry list scrolled.
#include "gui/AnimKnob.h"
#include "gui/BitmapLayer.h"
#include "gui/Frame.h"
#include "gui/ListDisplay.h"
#include "gui/FrameEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "tools/gui-scene/TestScene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each benchmark puts one background and one control into a Frame and lets idle() do the first
// paint before timing starts. The loop then changes the control, calls redraw(true) and clears the
// port's presents, so they do not pile up over the iterations. QuietEditor never blocks input and
// ignores the frame's callbacks, so editor work stays out of the figures.
struct QuietEditor : orvan::FrameEditor {
    bool isInputBlocked() const override { return false; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
    void mouseEnteredControl(orvan::View*) override {}
    void mouseMovedOverControl(orvan::View*) override {}
    void mouseExitedControl(orvan::View*) override {}
    void onGesture(const char*) override {}
    void switchSkin(const char*) override {}
};

void animKnobRedraw(benchmark::State& state)
{
    using namespace orvan;
    scene::Assets assets;
    assets.load();
    QuietEditor editor;
    auto* port = new HeadlessWindowPort(scene::kBenchWidth, scene::kBenchHeight);
    // The frame takes ownership of the port, so the raw pointer is good only while the frame
    // lives.
    Frame frame(Rect{0, 0, scene::kBenchWidth, scene::kBenchHeight}, std::unique_ptr<WindowPort>(port), &editor, 1.0f);
    BitmapLayer background(Rect{0, 0, scene::kBenchWidth, scene::kBenchHeight}, assets.panel.get(), nullptr);
    frame.addBackground(&background);
    auto* knob = new AnimKnob(Rect{400, 300, 432, 332}, nullptr, assets.knob.get());
    knob->setRange(0, 127, 0);
    frame.addView(knob);
    frame.idle();
    int step = 0;
    size_t presented = 0;
    for (auto _ : state) {
        // The 101 steps include both ends: step 100 gives 1.0 and step 101 starts again at 0.
        knob->setValue(float(step++ % 101) / 100.0f);
        knob->redraw(true);
        // Counted before the list is cleared, so each present enters the sum once; kAvgIterations
        // later turns the sum into presents per redraw.
        presented += port->presents().size();
        port->clearPresents();
    }
    state.counters["presents"] = benchmark::Counter(double(presented), benchmark::Counter::kAvgIterations);
    // The background is declared after the frame and so destroyed before it; detaching it keeps
    // the frame from holding a dead pointer.
    frame.removeBackground(&background);
}
BENCHMARK(animKnobRedraw)->Unit(benchmark::kMicrosecond);

// A 500-entry list scrolled by one row and repainted: 24 visible rows of text.
void listDisplayRedraw(benchmark::State& state)
{
    using namespace orvan;
    scene::Assets assets;
    assets.load();
    QuietEditor editor;
    auto* port = new HeadlessWindowPort(scene::kBenchWidth, scene::kBenchHeight);
    Frame frame(Rect{0, 0, scene::kBenchWidth, scene::kBenchHeight}, std::unique_ptr<WindowPort>(port), &editor, 1.0f);
    scene::registerFonts(*frame.drawContext(), assets);
    BitmapLayer background(Rect{0, 0, scene::kBenchWidth, scene::kBenchHeight}, assets.panel.get(), nullptr);
    frame.addBackground(&background);
    auto* list = new ListDisplay(Rect{100, 100, 400, 508}, nullptr);
    for (int i = 0; i < 500; ++i)
        list->addEntry(("Preset number " + std::to_string(i)).c_str(), 0, -1);
    list->selectIndex(3);
    frame.addView(list);
    frame.idle();
    int row = 0;
    for (auto _ : state) {
        list->scrollTo(row);
        // Wraps after 499, the index of the last entry.
        row = row == 499 ? 0 : row + 1;
        list->redraw(true);
        port->clearPresents();
    }
    frame.removeBackground(&background);
}
BENCHMARK(listDisplayRedraw)->Unit(benchmark::kMicrosecond);

} // namespace
