// The analysers' costs: the audio thread's feed per block, one spectrum frame and one
// oscilloscope scan of a full 65,536-sample window.
#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"
#include "engine/analyser/AnalyserFeed.h"
#include "gui/DrawContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace orvan;

// The signal is built once, a sine on the left and a cosine on the right, and the same block is
// fed again on each pass, so the loop times feed() alone. ClobberMemory makes the compiler treat
// the written memory as read, which keeps the stores from being dropped. Counting frames as items
// turns the rate into sample frames per second, comparable across block sizes.
void feed(benchmark::State& state, AnalyserPage page)
{
    const auto frames = int32_t(state.range(0));
    auto analyser = std::make_unique<AnalyserFeed>();
    analyser->setPage(page);
    analyser->setHorizontalZoom(0);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        left[size_t(i)] = std::sin(0.01f * float(i));
        right[size_t(i)] = std::cos(0.01f * float(i));
    }
    const float* pair[2] = {left.data(), right.data()};
    for (auto _ : state) {
        analyser->feed(pair, frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
void feedSpectrum(benchmark::State& state) { feed(state, AnalyserPage::Spectrum); }
void feedOscilloscope(benchmark::State& state) { feed(state, AnalyserPage::Oscilloscope); }
// Doubling from 32 to 4096 gives eight block sizes.
BENCHMARK(feedSpectrum)->RangeMultiplier(2)->Range(32, 4096);
BENCHMARK(feedOscilloscope)->RangeMultiplier(2)->Range(32, 4096);

// A fixed seed gives the same samples on every run. The generator wraps modulo 2^32 and its upper
// 24 bits, which a float holds exactly, are scaled to -1 up to but not including 1: an upper part
// of 8388608 gives 0.5, then 0.
std::vector<float> noise(size_t n)
{
    std::vector<float> v(n);
    uint32_t x = 23;
    for (auto& s : v) {
        x = x * 1664525u + 1013904223u;
        s = float(x >> 8) / float(1 << 24) * 2.0f - 1.0f;
    }
    return v;
}

// The window is handed over again before each draw, so a pass times both steps.
void spectrumFrame(benchmark::State& state)
{
    const bool filled = state.range(0) != 0;
    SpectrumView view(Rect{0, 0, 500, 200}, Color{255, 255, 255, 255});
    view.setFilled(filled);
    const auto window = noise(2048);
    DrawContext context(Rect{0, 0, 500, 200}, nullptr);
    for (auto _ : state) {
        view.setInput(window.data(), 2048);
        view.draw(context);
    }
}
BENCHMARK(spectrumFrame)->Arg(1)->Arg(0);

// The analysis without any drawing, on the same window as spectrumFrame. Reading one level keeps
// the result in use.
void spectrumMaths(benchmark::State& state)
{
    auto analysis = std::make_unique<SpectrumAnalysis>();
    const auto window = noise(2048);
    for (auto _ : state) {
        analysis->setInput(window.data(), 2048);
        analysis->update();
        benchmark::DoNotOptimize(analysis->level(100));
    }
}
BENCHMARK(spectrumMaths);

void oscilloscopeScan(benchmark::State& state)
{
    // Atomics cannot be copied, so the ring is filled one store at a time, before timing starts.
    auto ring = std::make_unique<std::atomic<float>[]>(65536);
    const auto samples = noise(65536);
    for (size_t i = 0; i < samples.size(); ++i)
        ring[i].store(samples[i]);
    Oscilloscope scope(Rect{0, 0, int32_t(state.range(0)), 200}, Color{255, 255, 255, 255}, Color{0, 0, 0, 255});
    scope.setBuffer(ring.get(), 65536, 65536, 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(scope.scan());
    // A scan counts as the full window whatever the view's width.
    state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(oscilloscopeScan)->Arg(500)->Arg(1400);

// A whole draw at the width of the first oscilloscopeScan row, so the two can be set side by side.
void oscilloscopeFrame(benchmark::State& state)
{
    auto ring = std::make_unique<std::atomic<float>[]>(65536);
    const auto samples = noise(65536);
    for (size_t i = 0; i < samples.size(); ++i)
        ring[i].store(samples[i]);
    Oscilloscope scope(Rect{0, 0, 500, 200}, Color{255, 255, 255, 255}, Color{0, 0, 0, 255});
    scope.setBuffer(ring.get(), 65536, 65536, 1000);
    DrawContext context(Rect{0, 0, 500, 200}, nullptr);
    for (auto _ : state)
        scope.draw(context);
}
BENCHMARK(oscilloscopeFrame);

} // namespace
