// The gate, compressor, ring modulator and analog phaser as a share of one core, next to
// Debian's VST 2.4 effects of the same kind on the same input in the same timing loop. The
// plug-ins are loaded and set up through the test host and their processReplacing is timed;
// Orvan.so is an instrument and cannot feed its inserts an input, so the units run alone.

#include "benchmarks/reverb/BenchmarkSignal.h"
#include "engine/effects/Compressor.h"
#include "engine/effects/FrequencyShifter.h"
#include "engine/effects/Gate.h"
#include "engine/effects/analogphaser/AnalogPhaser.h"

#ifdef ORVAN_HAVE_TESTHOST
#include "benchmarks/reverb/PluginSideBySide.h"
#endif

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kBlock = 256;
constexpr float kRate = 44100.0f;
using Settings = std::vector<std::pair<int32_t, float>>;

// The unit in place, as the insert slots run it, with its parameters as the slot defaults
// set them.
template <typename Unit>
void orvanUnit(benchmark::State& state, const Settings& settings)
{
    auto unit = std::make_unique<Unit>();
    unit->setSampleRate(kRate);
    unit->setBlockSize(kBlock);
    for (auto [index, value] : settings)
        unit->setParameter(index, value);
    orvan::bench::timeInPlace(state, kRate, kBlock, *unit);
    state.counters["ns/stereo sample"] = benchmark::Counter(state.counters["core%"] / 100.0 / kRate * 1e9);
}

#ifdef ORVAN_HAVE_TESTHOST
void debianPlugin(benchmark::State& state, const char* path)
{
    if (orvan::bench::timePlugin(state, path, kRate, kBlock))
        state.counters["ns/stereo sample"] = benchmark::Counter(state.counters["core%"] / 100.0 / kRate * 1e9);
}
#endif

const bool registered = [] {
    using namespace orvan;
    benchmark::RegisterBenchmark("Gate/Orvan", orvanUnit<Gate>,
        Settings{{Gate::kOn, 112 / 127.0f}, {Gate::kOff, 112 / 127.0f}});
    benchmark::RegisterBenchmark("Compressor/Orvan", orvanUnit<Compressor>,
        Settings{{Compressor::kThreshold, 32 / 127.0f}, {Compressor::kRelease, 64 / 127.0f},
                                                         {Compressor::kGain, 64 / 127.0f}, {Compressor::kRatio, 100 / 127.0f}});
    benchmark::RegisterBenchmark("Compressor/Orvan/between corners", orvanUnit<Compressor>,
        Settings{{Compressor::kThreshold, 32 / 127.0f}, {Compressor::kLow, 0.05f},
                                                         {Compressor::kHigh, 0.5f}});
    benchmark::RegisterBenchmark("RingMod/Orvan", orvanUnit<FrequencyShifter>,
        Settings{{FrequencyShifter::kFrequency, 64 / 127.0f}});
    benchmark::RegisterBenchmark("AnalogPhaser/Orvan/4 stages", orvanUnit<AnalogPhaser>,
        Settings{});
    benchmark::RegisterBenchmark("AnalogPhaser/Orvan/16 stages, low-pass", orvanUnit<AnalogPhaser>,
        Settings{{AnalogPhaser::kStages, 1.0f}, {AnalogPhaser::kCutoff, 0.7f}});
#ifdef ORVAN_HAVE_TESTHOST
    const struct {
        const char* name;
        const char* path;
    } plugins[] = {
        {"Gate/ZamGate", "/usr/lib/vst/ZamGate-vst.so"},
        {"Gate/ZamGateX2", "/usr/lib/vst/ZamGateX2-vst.so"},
        {"Gate/lsp gate-stereo", "/usr/lib/vst/lsp-plugins/gate-stereo.so"},
        {"Compressor/ZamComp", "/usr/lib/vst/ZamComp-vst.so"},
        {"Compressor/ZamCompX2", "/usr/lib/vst/ZamCompX2-vst.so"},
        {"Compressor/lsp compressor-stereo", "/usr/lib/vst/lsp-plugins/compressor-stereo.so"},
        {"AnalogPhaser/ZynPhaser", "/usr/lib/vst/ZynPhaser.so"},
    };
    for (const auto& p : plugins)
        benchmark::RegisterBenchmark(p.name, debianPlugin, p.path);
#endif
    return true;
}();

} // namespace
