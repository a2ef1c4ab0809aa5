// One held voice of the built-in sound through the test host and Orvan.so at 44.1 kHz in
// 512-frame blocks, with the master chain's units switched on one after another. The
// difference to the first row is what the units cost. Counters: realtime factor and share of
// one core in percent. ORVAN_BENCH_PLUGIN names another build of the plug-in to time.

#include "engine/preset/PresetBytes.h"
#include "engine/synth/InitialPreset.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetChunkReader.h"
#include "plugin/model/PresetRecord.h"
#include "tools/testhost/Plugin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvan::preset;
using orvan::testhost::Plugin;

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 512;

enum Chain { kNone, kReverb, kReverbFilter, kReverbFilterDelay, kChains };
const char* const kChainNames[kChains] = {"limiter and equaliser only", "+ reverb", "+ master filter",
                                          "+ master delay"};

std::vector<uint8_t> bankChunk(int chain)
{
    auto r = std::make_unique<orvan::PresetRecord>();
    r->clear();
    r->setBankDefaults(orvan::kFallbackSkinName);
    orvan::fillInitialPreset(*r);
    r->reverb[kReverbOn] = chain >= kReverb ? 1 : 0;
    r->masterFilter[kMasterFilterOn] = chain >= kReverbFilter ? 1 : 0;
    r->masterFilter[kMasterFilterCutoff] = 100;
    if (chain >= kReverbFilterDelay) {
        int8_t* d = r->masterDelay;
        d[kDelayOn] = 1; d[kDelayType] = 1; d[kDelayMix] = 40; d[kDelayTime] = 10; d[kDelayFeedback] = 60;
        d[kDelayModulation] = 40;
    }
    orvan::ChunkDirectories directories;
    directories.build(*r);
    orvan::PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(*r, directories, false, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

void masterChain(benchmark::State& state)
{
    const int chain = static_cast<int>(state.range(0));
    state.SetLabel(kChainNames[chain]);
    std::string error;
    const char* other = std::getenv("ORVAN_BENCH_PLUGIN");
    auto plugin = Plugin::load(other ? std::string(other) : std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return;
    }
    plugin->setSampleRate(kRate);
    plugin->setBlockSize(kBlock);
    plugin->setChunk(bankChunk(chain), false);
    plugin->resume();
    plugin->noteOn(0, 57, 100);
    for (int i = 0; i < 44; ++i)
        plugin->processBlock(kBlock);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(plugin->processBlock(kBlock).data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audio = double(state.iterations()) * kBlock / kRate;
    state.counters["realtime"] = audio / seconds;
    state.counters["core%"] = 100.0 * seconds / audio;
}

BENCHMARK(masterChain)->DenseRange(kNone, kChains - 1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
