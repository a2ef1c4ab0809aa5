// Control-rate cost of the tempo units: one control tick of LFO voices, a gate's advance and
// its sub-block, and an arpeggiator clock tick.

#include "engine/arp/ArpClock.h"
#include "engine/arp/Arpeggiator.h"
#include "engine/modulation/Lfo.h"
#include "engine/modulation/TranceGate.h"
#include "plugin/model/ChannelState.h"
#include "plugin/model/TimeState.h"
#include "tests/engine/TempoRecords.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace orvan {
namespace {

void lfoVoices(benchmark::State& st)
{
    TimeState time;
    Lfo lfo;
    // At 1000 ticks per second, one pass of the timing loop stands for a millisecond of modulation
    // for the given voices.
    lfo.setControlRate(1000.0f);
    lfo.setTimeState(&time);
    lfo.setWaveform(static_cast<int32_t>(st.range(1)));
    lfo.setParameter(Lfo::kSmoothing, 0.7f);
    lfo.setParameter(Lfo::kQuantise, 0.3f);
    const int voices = static_cast<int>(st.range(0));
    for (int v = 0; v < voices; ++v)
        lfo.noteOn(v);
    // Summing the values and handing the sum to DoNotOptimize keeps the compiler from dropping the
    // reads.
    float sum = 0.0f;
    for (auto _ : st) {
        for (int v = 0; v < voices; ++v) {
            lfo.tick(v);
            sum += lfo.value(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * voices);
}
BENCHMARK(lfoVoices)->Args({32, Lfo::kSine})->Args({32, Lfo::kSampleAndHold})->Args({160, Lfo::kSine});

void gateTick(benchmark::State& st)
{
    test::GateRecord record;
    // The pattern has every other one of its 32 bits set, so neighbouring bits always differ.
    record.left(0x55555555u);
    record[preset::kGateContour] = static_cast<int8_t>(st.range(0));
    TranceGateState state;
    TranceGateInputs inputs;
    TranceGate::start(state, record.data(), 120.0, 1000.0);
    // 44 frames are about one millisecond at 44.1 kHz, which fits the rate of 1000 passed to
    // advance.
    std::vector<float> l(44, 0.5f), r(44, 0.5f);
    float* pair[2] = {l.data(), r.data()};
    for (auto _ : st) {
        TranceGate::advance(state, record.data(), 120.0, 1000.0);
        TranceGate::apply(pair, state, record.data(), inputs, 44);
        benchmark::DoNotOptimize(l.data());
    }
    st.SetItemsProcessed(st.iterations() * 44);
}
BENCHMARK(gateTick)->Arg(0)->Arg(127); // contour 0 ramps nearly always, 127 mostly settles

// Stands in for the synth's voices so that the timing covers the arpeggiator and its clock alone.
// startVoice counts the call and, through the comma operator, reports success each time.
struct NullVoices final : ArpVoices {
    int started = 0;
    bool startVoice(int32_t, int32_t, int32_t) override { return ++started, true; }
    void releaseNote(int32_t) override {}
    void releaseLayer() override {}
    void glideVoices(int32_t, int32_t) override {}
    void restartArpLfos() override {}
};

void arpClockTick(benchmark::State& st)
{
    ChannelState state;
    // Keys go up from 40, so the largest case, 64 keys, ends at 103 and stays within the MIDI
    // range. They are pressed before rebuildPlayList, which works on an arpeggiator bound to this
    // state.
    for (int k = 40; k < 40 + st.range(0); ++k)
        state.pressKey(k, 100);
    test::ArpRecord record;
    record[preset::kArpMode] = static_cast<int8_t>(st.range(1));
    record[preset::kArpStepLength] = 0;
    record[preset::kArpStrum] = 3;
    Arpeggiator arp(&state);
    ArpClock clock(&state);
    arp.configure(record.data());
    arp.rebuildPlayList();
    clock.restart(100, record.data());
    ArpTickInputs inputs;
    inputs.shuffle = 0.3f;
    NullVoices voices;
    for (auto _ : st) {
        // Configuring is repeated for each tick and is part of the measured cost.
        clock.configure(record.data(), 0.0f, false);
        clock.tick(arp, inputs, voices);
    }
    // Using the count after the loop keeps the voice starts observable to the compiler.
    benchmark::DoNotOptimize(voices.started);
}
BENCHMARK(arpClockTick)->Args({3, kArpUpDown})->Args({64, kArpUpDown})->Args({16, kArpChord});

} // namespace
} // namespace orvan
