// Redraw costs of the GUI kit on one core: a whole 1000 x 700 editor (300 sprites and
// 200 labels) and a single knob, both drawn, flushed and blitted to a headless window.
#include "gui/HeadlessBlitTarget.h"
#include "tools/gui-scene/TestScene.h"

#include <benchmark/benchmark.h>

namespace {

const orvan::scene::Assets& assets()
{
    static const orvan::scene::Assets loaded = [] {
        orvan::scene::Assets a;
        a.load();
        return a;
    }();
    return loaded;
}

void fullRedraw(benchmark::State& state)
{
    orvan::HeadlessBlitTarget window(orvan::scene::kBenchWidth, orvan::scene::kBenchHeight);
    orvan::DrawContext context(orvan::Rect{0, 0, orvan::scene::kBenchWidth, orvan::scene::kBenchHeight}, &window);
    orvan::scene::registerFonts(context, assets());
    orvan::scene::drawBenchmarkScene(context, assets(), 0); // fills the glyph cache
    int frame = 1;
    for (auto _ : state) {
        orvan::scene::drawBenchmarkScene(context, assets(), frame++);
        window.clearCalls();
    }
}
BENCHMARK(fullRedraw)->Unit(benchmark::kMillisecond);

void knobRedraw(benchmark::State& state)
{
    orvan::HeadlessBlitTarget window(orvan::scene::kBenchWidth, orvan::scene::kBenchHeight);
    orvan::DrawContext context(orvan::Rect{0, 0, orvan::scene::kBenchWidth, orvan::scene::kBenchHeight}, &window);
    orvan::scene::registerFonts(context, assets());
    orvan::scene::drawBenchmarkScene(context, assets(), 0);
    int step = 0;
    for (auto _ : state) {
        orvan::scene::drawKnob(context, assets(), 37, float(step++ % 101) / 100.0f);
        window.clearCalls();
    }
}
BENCHMARK(knobRedraw)->Unit(benchmark::kMicrosecond);

} // namespace
