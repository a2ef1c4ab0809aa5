/*
 * Times the effect units one at a time on blocks of 256 stereo samples. Each benchmark sets up its
 * unit and passes it to runUnit, which owns the noise, the timed loop and the counter. A callback
 * run before each block lets a benchmark change parameters while it is timed; the others pass an
 * empty one.
 */
#include "engine/effects/Delay.h"
#include "engine/effects/Equalizer.h"
#include "engine/effects/LadderFilter.h"
#include "engine/effects/Limiter.h"
#include "engine/effects/LowMidHigh.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace orvan {
namespace {

constexpr int kBlock = 256;
constexpr float kRate = 44100.0f;

// Runs a unit in place over blocks of noise and reports the time per stereo sample.
template <typename Setup>
void runUnit(benchmark::State& state, Module& unit, Setup&& perBlock)
{
    // The fixed seed gives each unit the same noise.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> unitNoise(-0.8f, 0.8f);
    std::vector<float> noise(kBlock * 16);
    for (float& x : noise)
        x = unitNoise(random);
    std::vector<float> l(kBlock), r(kBlock);
    float* io[2] = {l.data(), r.data()};
    size_t at = 0;
    for (auto _ : state) {
        // The unit overwrites its input, so each pass copies in a fresh block. The right channel
        // reads the noise backwards from the end, which makes the two channels differ. Both copies
        // are part of the measured time.
        std::copy_n(noise.begin() + at, kBlock, l.begin());
        std::copy_n(noise.rbegin() + at, kBlock, r.begin());
        // The offset steps through 0, 256 and so on to 3584, then 3840 % 3840 returns it to 0. The
        // copy therefore ends at 3840 at the latest, inside the 4096 samples.
        at = (at + kBlock) % (noise.size() - kBlock);
        perBlock();
        unit.process(io, io, kBlock, 0);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    // The inverted rate is time divided by samples: a pass of 2.56 microseconds over 256 samples
    // gives 10 ns.
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(kBlock),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void noBlockWork() {}

void BM_LadderFilter(benchmark::State& state)
{
    LadderFilter f;
    f.setSampleRate(kRate);
    f.setParameter(LadderFilter::kCutoff, 0.6f);
    f.setParameter(LadderFilter::kResonance, 0.5f);
    runUnit(state, f, noBlockWork);
}
BENCHMARK(BM_LadderFilter);

void BM_LowMidHigh(benchmark::State& state)
{
    LowMidHigh lmh;
    lmh.setSampleRate(kRate);
    lmh.setParameter(LowMidHigh::kBothMid, 0.8f);
    runUnit(state, lmh, noBlockWork);
}
BENCHMARK(BM_LowMidHigh);

// The bands sit at 0.02, 0.22, 0.42 and 0.62 of the frequency parameter, plus the shift.
void setOutputBands(Equalizer& eq, float shift)
{
    for (int k = 0; k < 4; ++k) {
        eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kOn), 1.0f);
        eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kKind), static_cast<float>(Equalizer::kPeaking));
        eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kFrequency), 0.02f + 0.2f * k + shift);
        eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kWidth), 1.0f);
        eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kGain), 0.6f);
    }
}

// The layer equaliser: its two default shelves.
void BM_EqualizerTwoBands(benchmark::State& state)
{
    Equalizer eq;
    eq.setSampleRate(kRate);
    runUnit(state, eq, noBlockWork);
}
BENCHMARK(BM_EqualizerTwoBands);

// The output equaliser: four bands, fixed, or redesigned every block as modulation does.
void BM_EqualizerFourBands(benchmark::State& state)
{
    Equalizer eq;
    eq.setSampleRate(kRate);
    eq.setParameter(Equalizer::kBandCount, 4.0f);
    setOutputBands(eq, 0.0f);
    const bool redesign = state.range(0) != 0;
    int n = 0;
    // The shift runs 0.001 to 0.006, then 0, and repeats. It differs from the previous block's
    // each time, so the equaliser gets new frequencies on each pass. Setting the parameters counts
    // towards the time.
    runUnit(state, eq, [&] {
        if (redesign)
            setOutputBands(eq, 0.001f * static_cast<float>(++n % 7));
    });
}
BENCHMARK(BM_EqualizerFourBands)->ArgName("redesign")->Arg(0)->Arg(1);

// Noise peaking at 0.8: limited to 0.5, or passing under a 0.9 ceiling.
void BM_Limiter(benchmark::State& state)
{
    Limiter lim;
    lim.setSampleRate(kRate);
    lim.setParameter(Limiter::kCeiling, state.range(0) != 0 ? 0.9f : 0.5f);
    lim.reset();
    runUnit(state, lim, noBlockWork);
}
BENCHMARK(BM_Limiter)->ArgName("under")->Arg(0)->Arg(1);

void BM_Delay(benchmark::State& state)
{
    Delay d;
    d.setSampleRate(kRate);
    d.setParameter(Delay::kMode, static_cast<float>(state.range(0)));
    d.setParameter(Delay::kModDepth, 0.5f);
    d.setParameter(Delay::kBothLowCuts, 0.1f);
    d.setParameter(Delay::kBothDampings, 0.7f);
    d.setParameter(Delay::kCrossGain, 0.4f);
    // Activation can fail, and the benchmark then ends with an error before anything is processed.
    if (!d.activate()) {
        state.SkipWithError("delay lines not allocated");
        return;
    }
    runUnit(state, d, noBlockWork);
}
BENCHMARK(BM_Delay)->ArgName("routing")->DenseRange(0, 5);

} // namespace
} // namespace orvan
