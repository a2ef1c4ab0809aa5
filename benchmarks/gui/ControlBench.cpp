// Redraw costs of the standard controls through the frame: one knob turned to a new
// frame, repainted over its background and blitted to a headless window.
#include "gui/AnimKnob.h"
#include "gui/BitmapLayer.h"
#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "tools/gui-scene/TestScene.h"

#include <benchmark/benchmark.h>

namespace {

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
        knob->setValue(float(step++ % 101) / 100.0f);
        knob->redraw(true);
        presented += port->presents().size();
        port->clearPresents();
    }
    state.counters["presents"] = benchmark::Counter(double(presented), benchmark::Counter::kAvgIterations);
    frame.removeBackground(&background);
}
BENCHMARK(animKnobRedraw)->Unit(benchmark::kMicrosecond);

} // namespace
