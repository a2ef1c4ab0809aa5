// The process driver's cost with the empty engine, in nanoseconds per sample, for the
// block sizes hosts use. Any heap call inside the timed loop fails the run.

#include "plugin/Synth.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<uint64_t> heapCalls{0};

intptr_t host(orvan::vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == orvan::vst::audioMasterVersion ? 2400 : 0;
}

void processReplacing(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    orvan::Synth synth(&host);
    synth.setSampleRate(44100.0f);
    synth.setBlockSize(frames);
    synth.resume();
    std::vector<float> left(frames), right(frames);
    float* outputs[2] = {left.data(), right.data()};
    const uint64_t before = heapCalls.load();
    for (auto _ : state) {
        synth.processReplacing(nullptr, outputs, frames);
        benchmark::DoNotOptimize(left.data());
    }
    if (heapCalls.load() != before)
        state.SkipWithError("heap call on the audio path");
    // Seconds per sample, shown with its SI prefix ("7.1n" is 7.1 ns).
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(processReplacing)->RangeMultiplier(2)->Range(32, 1024);

// Counts heap calls; the library's operator delete returns the memory to free.

void* operator new(size_t size)
{
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
