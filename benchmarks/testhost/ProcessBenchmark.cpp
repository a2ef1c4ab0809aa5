// Times processReplacing of a plug-in (ORVAN_BENCH_PLUGIN, default the built Orvan.so):
// once as a bare call on prepared buffers, once through the test host with its checks.
// Counters: ns per sample frame, and heap calls made inside the timed process calls.

#include "tools/testhost/Plugin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using orvan::testhost::AllocationScope;
using orvan::testhost::Plugin;

std::string pluginPath()
{
    const char* path = std::getenv("ORVAN_BENCH_PLUGIN");
    return path ? path : std::string(ORVAN_BINARY_DIR) + "/Orvan.so";
}

// Loads the plug-in and runs it in before any timing. Returns null with the benchmark already
// marked as skipped when loading fails, so callers must return without entering their loop.
std::unique_ptr<Plugin> prepare(benchmark::State& state, int32_t block)
{
    std::string error;
    auto plugin = Plugin::load(pluginPath(), {}, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    plugin->setSampleRate(44100);
    plugin->setBlockSize(block);
    plugin->resume();
    // The run-in is counted in blocks, so its length follows the block size: 2048 frames at 32,
    // 65536 at 1024.
    for (int i = 0; i < 64; ++i) // past the first blocks' fade-in
        plugin->processBlock(block);
    return plugin;
}

// Time is divided by frames, not by calls, so different block sizes compare directly. heapCalls is
// a total over the run.
void setCounters(benchmark::State& state, int32_t block, uint64_t heapCalls, std::chrono::steady_clock::duration elapsed)
{
    const double frames = double(state.iterations()) * block;
    state.counters["ns/sample"] = std::chrono::duration<double, std::nano>(elapsed).count() / frames;
    state.counters["heapCalls"] = double(heapCalls);
    state.SetItemsProcessed(int64_t(frames));
}

void bareProcessReplacing(benchmark::State& state)
{
    const auto block = static_cast<int32_t>(state.range(0));
    auto plugin = prepare(state, block);
    if (!plugin)
        return;
    orvan::vst::AEffect* effect = plugin->effect();
    // There are at least two output buffers, and more when the effect declares more, because
    // processReplacing takes one pointer per declared output.
    std::vector<std::vector<float>> in(2, std::vector<float>(block)), out(std::max(effect->numOutputs, 2), std::vector<float>(block));
    // The pointers stay valid because neither in nor out is resized after this.
    std::vector<float*> inputs{in[0].data(), in[1].data()}, outputs;
    for (auto& c : out)
        outputs.push_back(c.data());
    uint64_t heapCalls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A new scope for each pass limits the counts to the single call below. Its own small cost
        // is inside the elapsed time.
        AllocationScope scope;
        effect->processReplacing(effect, inputs.data(), outputs.data(), block);
        heapCalls += scope.counts().allocations + scope.counts().frees;
        benchmark::DoNotOptimize(outputs[0][0]);
    }
    setCounters(state, block, heapCalls, std::chrono::steady_clock::now() - start);
}

void checkedProcessBlock(benchmark::State& state)
{
    const auto block = static_cast<int32_t>(state.range(0));
    auto plugin = prepare(state, block);
    if (!plugin)
        return;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(plugin->processBlock(block)[0][0]);
    // The time is taken before the counters are read, which keeps that work out of the result.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto calls = plugin->audioThreadAllocations();
    setCounters(state, block, calls.allocations + calls.frees, elapsed);
    // A violation turns the result into an error carrying the first message, so timings from a
    // misbehaving plug-in are not reported as valid.
    if (plugin->violationTotal() > 0)
        state.SkipWithError(plugin->violations().front().message.c_str());
}

BENCHMARK(bareProcessReplacing)->RangeMultiplier(2)->Range(32, 1024);
BENCHMARK(checkedProcessBlock)->RangeMultiplier(2)->Range(32, 1024);

} // namespace
