// Nanoseconds per sample (per tick for the control units) of the engine's building blocks.
#include "engine/control/Envelope.h"
#include "engine/core/CpuLanes.h"
#include "engine/control/ParamSmoother.h"
#include "engine/filters/CombFilter.h"
#include "engine/filters/MultiFilter.h"
#include "engine/filters/MultiFilterKernels.h"
#include "engine/filters/StateVariableFilter.h"
#include "engine/filters/VoiceDistortion.h"
#include "engine/oscillator/PanRamp.h"
#include "engine/oscillator/VaOscillator.h"
#include "tests/engine/MultiFilterReference.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace orvan {
namespace {

// Single-voice units run in blocks of this size. The grouped voice benchmarks use 44 frames, about
// one control tick at 44.1 kHz and 1000 ticks a second.
constexpr int32_t kBlock = 64;

// The flags multiply the count by the iterations and invert the rate, leaving seconds per sample.
// A pass of 640 ns over 64 samples gives 1e-8, which is 10 ns. The argument must be the samples
// handled in one pass of the loop, over all voices.
benchmark::Counter perSample(double samples)
{
    return benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The upper 24 bits divided by 2^23, less 1, lie from -1 up to but not including 1. The seed is
// fixed, so two calls with the same length return the same samples.
std::vector<float> noise(size_t n)
{
    std::vector<float> v(n);
    uint32_t s = 1;
    for (float& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// The 160 notes start once before the loop and are neither released nor started again, so a long
// run mostly times the state they settle into.
void BM_EnvelopeTick(benchmark::State& state)
{
    Envelope env;
    env.setControlRate(1000.0f);
    env.setParameter(Envelope::kAttack, 0.5f);
    env.setParameter(Envelope::kDecay, 0.5f);
    env.setParameter(Envelope::kSustain, 0.5f);
    env.setParameter(Envelope::kExponentialTail, 1.0f);
    for (int v = 0; v < 160; ++v)
        env.noteOn(v);
    for (auto _ : state) {
        for (int v = 0; v < 160; ++v)
            env.tick(v);
        benchmark::DoNotOptimize(env.level(7));
    }
    state.counters["ns_per_tick"] = perSample(160);
}
BENCHMARK(BM_EnvelopeTick);

void BM_SmootherValue(benchmark::State& state)
{
    ParamSmoother s("bench", 0.05f);
    s.setVoiceCount(160);
    s.setSampleRate(44100.0f);
    s.setControlRate(1000.0f);
    float x = 0.0f;
    for (auto _ : state) {
        // The target climbs in steps of 0.01 until it passes 0.5 and then drops to 0.1. It changes
        // on each pass, so the smoother always has a new value to move to.
        x = x > 0.5f ? 0.1f : x + 0.01f;
        for (int v = 0; v < 160; ++v)
            benchmark::DoNotOptimize(s.processValue(x, v, 44));
    }
    state.counters["ns_per_tick"] = perSample(160);
}
BENCHMARK(BM_SmootherValue);

// Arguments: waveform index, unison (0 off, else voices 2..5).
void BM_VaOscillator(benchmark::State& state)
{
    auto osc = std::make_unique<VaOscillator>();
    osc->setSampleRate(44100.0f);
    osc->selectWaveform(static_cast<int>(state.range(0)));
    const int unison = static_cast<int>(state.range(1));
    osc->setParameter(VaOscillator::kUnisonOn, unison ? 1.0f : 0.0f);
    // Voices 2, 3, 4 and 5 map to about 0.01, 0.34, 0.68 and 1.01, a hundredth above the exact
    // thirds.
    osc->setParameter(VaOscillator::kUnisonVoices, unison ? (unison - 2) / 3.0f + 0.01f : 0.0f);
    std::vector<float> scratch(16 * kBlock), left(kBlock), right(kBlock);
    osc->setScratchBuffers(scratch.data(), kBlock);
    osc->resetVoice(0);
    osc->setVoicePitch(72.0f, 0);
    float* out[2] = {left.data(), right.data()};
    for (auto _ : state) {
        osc->process(out, nullptr, kBlock, 0);
        benchmark::DoNotOptimize(left[3]);
    }
    state.counters["ns_per_sample"] = perSample(kBlock);
}
// Nine waveforms without unison, then waveforms 4 and 5 with five unison voices.
BENCHMARK(BM_VaOscillator)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0}})->Args({4, 5})->Args({5, 5});

// Voices of a saw side by side in 44-frame calls, at keys spread as the render benchmark holds
// them (36 + 37k). Arguments: 0 the SSE2 kernels or 1 the AVX2 ones; voices (8, or 16 for a
// whole batch of the Renderer).
void BM_VaOscillatorVoices(benchmark::State& state)
{
    constexpr int32_t kFrames = 44;
    constexpr int kMaxVoices = 16;
    const int kVoices = static_cast<int>(state.range(1));
    auto osc = std::make_unique<VaOscillator>();
    osc->setSampleRate(44100.0f);
    osc->selectWaveformByName("BASIC_SAW");
    // Each voice owns two neighbouring stretches of 44 floats, left then right: voice 3 starts at
    // 264 and 308. The buffer is sized for 16 voices so both voice counts fit.
    std::vector<float> scratch(16 * kFrames), out(2 * kMaxVoices * kFrames);
    osc->setScratchBuffers(scratch.data(), kFrames);
    VaOscillator::VoiceBus buses[kMaxVoices];
    for (int k = 0; k < kVoices; ++k) {
        osc->resetVoice(k);
        // The first eight keys are 36, 73, 110, 19, 56, 93, 2 and 39. As 37 is odd, the keys
        // repeat only after 128 voices, so all 16 differ.
        osc->setVoicePitch(static_cast<float>((36 + 37 * k) % 128), k);
        buses[k] = {{out.data() + 2 * k * kFrames, out.data() + (2 * k + 1) * kFrames}, k};
    }
    // The switch belongs to no object and outlives this function. It is set back to true after the
    // loop so that later benchmarks are not held to the SSE2 kernels.
    setAvx2LanesAllowed(state.range(0) == 1);
    for (auto _ : state) {
        osc->processVoices(buses, kVoices, kFrames);
        benchmark::DoNotOptimize(out[5]);
    }
    setAvx2LanesAllowed(true);
    state.counters["ns_per_sample"] = perSample(double(kFrames) * kVoices);
}
BENCHMARK(BM_VaOscillatorVoices)->ArgsProduct({{0, 1}, {8, 16}});

// The segment kernel alone: one sub-voice of eight voices as above, in two calls of four
// lanes or one of eight. Arguments: lanes per call (4 or 8), 0 the SSE2 kernels or 1 the AVX2
// ones.
void BM_VaOscillatorSubVoices(benchmark::State& state)
{
    constexpr int32_t kFrames = 44;
    constexpr int kVoices = 8;
    const int lanes = static_cast<int>(state.range(0));
    auto osc = std::make_unique<VaOscillator>();
    osc->setSampleRate(44100.0f);
    osc->selectWaveformByName("BASIC_SAW");
    std::vector<float> out(kVoices * kFrames);
    int32_t voices[kVoices];
    float steps[kVoices];
    float* outs[kVoices];
    for (int k = 0; k < kVoices; ++k) {
        osc->resetVoice(k);
        osc->setVoicePitch(static_cast<float>((36 + 37 * k) % 128), k);
        voices[k] = k;
        // The step is read after the pitch has been set, since it follows from the pitch.
        steps[k] = osc->voiceStep(k);
        outs[k] = out.data() + k * kFrames;
    }
    setAvx2LanesAllowed(state.range(1) == 1);
    for (auto _ : state) {
        // With four lanes the calls start at voices 0 and 4, with eight there is one call. The
        // lane count must divide 8, or the last call would run past the arrays.
        for (int k = 0; k < kVoices; k += lanes)
            osc->renderSubVoices(voices + k, lanes, 0, steps + k, outs + k, kFrames);
        benchmark::DoNotOptimize(out[5]);
    }
    setAvx2LanesAllowed(true);
    state.counters["ns_per_sample"] = perSample(double(kFrames) * kVoices);
}
BENCHMARK(BM_VaOscillatorSubVoices)->Args({4, 0})->Args({8, 0})->Args({4, 1})->Args({8, 1});

// Works for any unit whose parameters 0, 1 and 2 may take the three values given. The unit is a
// template argument, so the calls need no common base class. Mode and other settings are made by
// the caller beforehand.
template <typename Filter>
void runFilter(benchmark::State& state, Filter& filter, float cut, float res, float sat)
{
    filter.setSampleRate(44100.0f);
    filter.setVoiceCount(1);
    filter.setParameter(0, cut);
    filter.setParameter(1, res);
    filter.setParameter(2, sat);
    auto left = noise(kBlock), right = noise(kBlock);
    const auto source = left;
    float* bus[2] = {left.data(), right.data()};
    for (auto _ : state) {
        // Processing is in place, so the input is restored on each pass; otherwise the filter
        // would be fed its own output. Both channels get the same noise.
        std::copy(source.begin(), source.end(), left.begin());
        std::copy(source.begin(), source.end(), right.begin());
        filter.process(bus, bus, kBlock, 0);
        benchmark::DoNotOptimize(left[5]);
    }
    state.counters["ns_per_sample"] = perSample(kBlock); // one stereo frame
}

void BM_StateVariableFilter(benchmark::State& state)
{
    StateVariableFilter svf;
    svf.setMode(static_cast<int32_t>(state.range(0)));
    runFilter(state, svf, 0.5f, 0.6f, 0.3f);
}
BENCHMARK(BM_StateVariableFilter)->DenseRange(0, 11);

// Voices filtered side by side, 44 frames (one control tick) a call: args voices (1, 4, 8 or 16)
// and lane width (0 at most four lanes, 1 eight on SSE2, 2 eight on AVX2 where the CPU has it).
// ns_per_sample is per voice and stereo frame.
void BM_StateVariableVoices(benchmark::State& state)
{
    constexpr int32_t kFrames = 44;
    const int voices = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    StateVariableFilter svf;
    svf.setSampleRate(44100.0f);
    svf.setVoiceCount(16);
    svf.setMode(1);
    svf.setParameter(0, 0.5f);
    svf.setParameter(1, 0.6f);
    const auto source = noise(2 * 16 * kFrames);
    auto data = source;
    std::vector<StateVariableFilter::VoiceBus> buses;
    for (int k = 0; k < voices; ++k)
        buses.push_back({{data.data() + 2 * k * kFrames, data.data() + (2 * k + 1) * kFrames}, k});
    // Only width 2 allows AVX2, so widths 0 and 1 stay on the narrower instructions.
    setAvx2LanesAllowed(width == 2);
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), data.begin());
        // Width 0 splits a larger group into calls of kLanes voices, so eight voices with four
        // lanes take two calls. The voice count must then be a multiple of kLanes. Comparing this
        // with width 1 shows what a single wide call gains.
        if (width == 0 && voices > StateVariableFilter::kLanes)
            for (int k = 0; k < voices; k += StateVariableFilter::kLanes)
                svf.processVoices(buses.data() + k, StateVariableFilter::kLanes, kFrames);
        else
            svf.processVoices(buses.data(), voices, kFrames);
        benchmark::DoNotOptimize(data[5]);
    }
    setAvx2LanesAllowed(true);
    state.counters["ns_per_sample"] = perSample(double(kFrames) * voices);
}
BENCHMARK(BM_StateVariableVoices)->Args({1, 0})->Args({4, 0})->Args({8, 0})->Args({8, 1})->Args({8, 2})->Args({16, 1})->Args({16, 2});

void BM_CombFilter(benchmark::State& state)
{
    CombFilter comb;
    comb.setMode(static_cast<int32_t>(state.range(0)));
    runFilter(state, comb, 0.5f, 0.6f, 0.3f);
}
BENCHMARK(BM_CombFilter)->DenseRange(0, 3);

void BM_VoiceDistortion(benchmark::State& state)
{
    VoiceDistortion d;
    // runFilter writes parameters 0 to 2 after this. Its first value is also 0.7, so the drive
    // stays the same if it has index 0.
    d.setParameter(VoiceDistortion::kDrive, 0.7f);
    runFilter(state, d, 0.7f, 0.8f, 0.0f);
}
BENCHMARK(BM_VoiceDistortion);

// Four voices' pan ramps over 44-frame calls: range(0) 0 held gains, 1 gains that move every
// call (gliding); range(1) 0 one voice at a time, 1 the group side by side, 2 the group on SSE2.
void BM_PanRampVoices(benchmark::State& state)
{
    constexpr int kVoices = 4;
    constexpr int32_t kFrames = 44;
    const bool moving = state.range(0) == 1;
    const bool grouped = state.range(1) >= 1;
    // Only the last case forbids AVX2; the other two leave the choice to the CPU.
    setAvx2LanesAllowed(state.range(1) != 2);
    const std::vector<float> source = noise(kVoices * kFrames);
    std::vector<float> out(2 * kVoices * kFrames, 0.0f);
    // The ramps live outside the loop because each carries its gains from one call to the next.
    // The voice descriptions are rebuilt on each pass and only point to them.
    PanRamp ramps[kVoices];
    int call = 0;
    for (auto _ : state) {
        // The moving gain goes 0.5, 0.75, 1.0 and so on up to 2.25, then starts again at 0.5, so
        // no two calls in a row ask for the same value.
        const float gain = moving ? 0.5f + 0.25f * static_cast<float>(call++ & 7) : 0.5f;
        PanRamp::GroupVoice voices[kVoices];
        for (int v = 0; v < kVoices; ++v)
            voices[v] = {&ramps[v], source.data() + v * kFrames,
                         {out.data() + 2 * v * kFrames, out.data() + (2 * v + 1) * kFrames}, gain, 0.2f * v};
        if (grouped)
            PanRamp::mixGroup(voices, kVoices, kFrames, 44100.0f);
        else
            for (const PanRamp::GroupVoice& v : voices)
                v.ramp->mix(v.source, v.out[0], v.out[1], kFrames, v.gain, v.pan, 44100.0f);
        benchmark::DoNotOptimize(out.data());
    }
    setAvx2LanesAllowed(true);
    state.counters["ns_per_sample"] = perSample(double(kFrames) * kVoices);
}
BENCHMARK(BM_PanRampVoices)->ArgsProduct({{0, 1}, {0, 1, 2}});

void BM_MultiFilter(benchmark::State& state)
{
    MultiFilter filter;
    filter.setMode(static_cast<int32_t>(state.range(0)));
    runFilter(state, filter, 0.5f, 0.6f, 0.3f);
}
BENCHMARK(BM_MultiFilter)->DenseRange(0, 11);

// Each kernel on its own at a fixed coefficient: 0 the portable scalar one, 1 SSE2 lanes.
// Arguments: kernel, mode.
void BM_MultiFilterKernel(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(1));
    // A build without SSE2 kernels returns null here, and the row is then skipped with a message
    // instead of calling through it.
    const MultiFilterKernel kernel = state.range(0) ? sse2MultiFilterKernel(mode) : portableMultiFilterKernel(mode);
    if (!kernel) {
        state.SkipWithError("not built for this target");
        return;
    }
    // This filter processes nothing. It only turns the three parameters into the coefficients the
    // kernel needs.
    MultiFilter coefficients;
    coefficients.setSampleRate(44100.0f);
    coefficients.setMode(mode);
    coefficients.setParameter(0, 0.5f);
    coefficients.setParameter(1, 0.6f);
    coefficients.setParameter(2, 0.3f);
    const auto t = coefficients.targets(0);
    MultiFilter::Element e{};
    // The order g, k, F, sat must match the coefficient rows of the element. Both channels get the
    // same values.
    const float target[4] = {t.g, t.k, t.F, t.sat};
    for (int q = 0; q < 4; ++q)
        e.coefficient[q][0] = e.coefficient[q][1] = target[q];
    // A step of zero holds the coefficients still through the block, so no gliding is measured.
    // The element itself carries the filter state from one call to the next.
    const float step[4][2] = {};
    auto left = noise(kBlock), right = noise(kBlock);
    const auto source = left;
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), left.begin());
        std::copy(source.begin(), source.end(), right.begin());
        kernel(e, step, left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left[5]);
    }
    state.counters["ns_per_sample"] = perSample(kBlock);
}
BENCHMARK(BM_MultiFilterKernel)->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, 11, 1)});

// An impulse and the 1.5 s of silence after it: the decaying tail must cost no more than sound.
void BM_MultiFilterDecay(benchmark::State& state)
{
    constexpr int kBlocks = 1000;
    MultiFilter filter;
    filter.setSampleRate(44100.0f);
    filter.setVoiceCount(1);
    filter.setMode(static_cast<int32_t>(state.range(0)));
    filter.setParameter(0, 0.2f);
    filter.setParameter(1, 0.6f);
    filter.setParameter(2, 0.3f);
    std::vector<float> left(kBlock), right(kBlock);
    float* bus[2] = {left.data(), right.data()};
    for (auto _ : state) {
        // Each pass starts from a cleared voice, so one pass's tail cannot run into the next
        // impulse.
        filter.resetVoice(0);
        for (int b = 0; b < kBlocks; ++b) {
            // The filter writes its output into these buffers, so they are cleared for each block
            // to feed it true silence.
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            left[0] = right[0] = b == 0 ? 1.0f : 0.0f;
            filter.process(bus, bus, kBlock, 0);
        }
        benchmark::DoNotOptimize(left[5]);
    }
    // One pass covers all the blocks, so the cost is spread over 64,000 samples.
    state.counters["ns_per_sample"] = perSample(kBlocks * kBlock);
}
BENCHMARK(BM_MultiFilterDecay)->Arg(0)->Arg(2)->Arg(5)->Arg(11);

// The plain transcription: one channel after the other, every branch at run time.
void BM_MultiFilterPlain(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    MultiFilter coefficients;
    coefficients.setSampleRate(44100.0f);
    coefficients.setMode(mode);
    coefficients.setParameter(0, 0.5f);
    coefficients.setParameter(1, 0.6f);
    coefficients.setParameter(2, 0.3f);
    const auto t = coefficients.targets(0);
    reference::MultiFilterChannel channels[2] = {};
    auto left = noise(kBlock), right = noise(kBlock);
    const auto source = left;
    bool first = true;
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), left.begin());
        std::copy(source.begin(), source.end(), right.begin());
        reference::multiFilterChannel(channels[0], mode, {t.g, t.k, t.F, t.sat}, left.data(), kBlock, first);
        reference::multiFilterChannel(channels[1], mode, {t.g, t.k, t.F, t.sat}, right.data(), kBlock, first);
        // Cleared only after both channels have run, since each has its own state and must see the
        // first call marked as such.
        first = false;
        benchmark::DoNotOptimize(left[5]);
    }
    state.counters["ns_per_sample"] = perSample(kBlock);
}
BENCHMARK(BM_MultiFilterPlain)->DenseRange(0, 11);

} // namespace
} // namespace orvan
