#pragma once

// The input every reverb benchmark feeds: noise bursts of 100 ms every 500 ms with a low
// tone under them, the same samples for every unit measured.

#include "platform/FloatingPointGuard.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <time.h>

namespace orvan::bench {

inline std::vector<float> burstSignal(double rate, double seconds, uint32_t seed)
{
    std::vector<float> v(static_cast<size_t>(rate * seconds));
    uint32_t state = seed;
    const size_t period = static_cast<size_t>(rate * 0.5), burst = static_cast<size_t>(rate * 0.1);
    for (size_t i = 0; i < v.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        const float tone = 0.1f * static_cast<float>(std::sin(2.0 * M_PI * 110.0 * static_cast<double>(i) / rate));
        v[i] = (i % period < burst ? 0.5f * noise : 0.0f) + tone;
    }
    return v;
}

// A stereo input cycled block by block.
struct StereoInput {
    std::vector<float> left, right;
    size_t position = 0;
    StereoInput(double rate) : left(burstSignal(rate, 2.0, 1)), right(burstSignal(rate, 2.0, 2)) {}
    // Copies the next frames into l and r.
    void next(float* l, float* r, int32_t frames)
    {
        if (position + static_cast<size_t>(frames) > left.size())
            position = 0;
        for (int32_t i = 0; i < frames; ++i) {
            l[i] = left[position + static_cast<size_t>(i)];
            r[i] = right[position + static_cast<size_t>(i)];
        }
        position += static_cast<size_t>(frames);
    }
};

// CPU time of the calling thread: a loaded machine's preemption does not count.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times process(in, out, frames) block by block and reports the share of one core that
// real-time processing at rate takes, from the thread's CPU time. A second of warm-up runs
// first.
template <typename Process>
void timeAsShareOfCore(benchmark::State& state, double rate, int32_t block, Process&& process)
{
    loadMxcsr(0x1F80); // a host thread without flush-to-zero
    StereoInput input(rate);
    std::vector<float> inL(static_cast<size_t>(block)), inR(inL), outL(inL), outR(inL);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int64_t done = 0; done < static_cast<int64_t>(rate); done += block) {
        input.next(inL.data(), inR.data(), block);
        process(in, out, block);
    }
    double elapsed = 0.0;
    for (auto _ : state) {
        input.next(inL.data(), inR.data(), block);
        const double start = threadSeconds();
        process(in, out, block);
        elapsed += threadSeconds() - start;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    const double audio = static_cast<double>(state.iterations()) * block / rate;
    state.counters["core%"] = elapsed / audio * 100.0;
    state.SetItemsProcessed(state.iterations() * block);
}

// Times unit.process on a copy of the input in place, as the insert slots run a unit.
template <typename Unit>
void timeInPlace(benchmark::State& state, double rate, int32_t block, Unit& unit)
{
    timeAsShareOfCore(state, rate, block, [&](float** in, float** out, int32_t frames) {
        std::memcpy(out[0], in[0], sizeof(float) * static_cast<size_t>(frames));
        std::memcpy(out[1], in[1], sizeof(float) * static_cast<size_t>(frames));
        unit.process(out, out, frames, 0);
    });
}

} // namespace orvan::bench
