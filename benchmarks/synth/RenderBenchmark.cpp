// Renders held voices of the built-in sound through the test host and Orvan.so at 44.1 kHz
// in 512-frame blocks on the calling thread. Counters: realtime factor (audio time over
// processing time) and microseconds of processing per voice and second of audio, from wall
// time and, steadier on a busy machine, from the thread's CPU time ("cpu" counters), and
// nanoseconds of thread CPU time per voice and output sample. ORVAN_BENCH_PLUGIN names another
// build of the plug-in to time (the default is the built Orvan.so).
//
// Up to 128 voices are that many keys on the first layer; above that the three other layers
// copy the first one, so each key starts four identical voices. renderVoicesDry switches the
// built-in sound's reverb off, leaving the voices and the rest of the master chain.

#include "engine/preset/PresetBytes.h"
#include "engine/synth/InitialPreset.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetChunkReader.h"
#include "plugin/model/PresetRecord.h"
#include "tools/testhost/Plugin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using orvan::testhost::Plugin;

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 512;

std::string pluginPath()
{
    const char* path = std::getenv("ORVAN_BENCH_PLUGIN");
    return path ? path : std::string(ORVAN_BINARY_DIR) + "/Orvan.so";
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::vector<uint8_t> bankChunk(int voices, bool reverb)
{
    auto r = std::make_unique<orvan::PresetRecord>();
    r->clear();
    r->setBankDefaults(orvan::kFallbackSkinName);
    orvan::fillInitialPreset(*r);
    r->bank.polyphony = 160;
    if (!reverb)
        r->reverb[orvan::preset::kReverbOn] = 0;
    if (voices > 128)
        for (int l = 1; l < orvan::PresetRecord::kLayers; ++l)
            r->layer[l] = r->layer[0];
    orvan::ChunkDirectories directories;
    directories.build(*r);
    orvan::PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(*r, directories, false, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

void render(benchmark::State& state, bool reverb)
{
    const int voices = static_cast<int>(state.range(0));
    std::string error;
    auto plugin = Plugin::load(pluginPath(), {}, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return;
    }
    plugin->setSampleRate(kRate);
    plugin->setBlockSize(kBlock);
    plugin->setChunk(bankChunk(voices, reverb), false);
    plugin->resume();
    const int layers = voices > 128 ? 4 : 1;
    const int keys = voices / layers;
    for (int k = 0; k < keys; ++k)
        plugin->noteOn(0, (36 + k * 37) % 128, 100); // distinct keys across the keyboard
    for (int i = 0; i < 44; ++i) // past the attacks
        plugin->processBlock(kBlock);

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(plugin->processBlock(kBlock).data());
    const double cpu = threadSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audio = double(state.iterations()) * kBlock / kRate;
    state.counters["realtime"] = audio / seconds;
    state.counters["us/voice-s"] = seconds * 1e6 / (audio * voices);
    state.counters["realtime-cpu"] = audio / cpu;
    state.counters["cpu-us/voice-s"] = cpu * 1e6 / (audio * voices);
    state.counters["cpu-ns/voice-sample"] = cpu * 1e9 / (audio * kRate * voices);
    state.counters["violations"] = double(plugin->violationTotal());
}

void renderVoices(benchmark::State& state) { render(state, true); }
void renderVoicesDry(benchmark::State& state) { render(state, false); }

BENCHMARK(renderVoices)->Arg(1)->Arg(8)->Arg(32)->Arg(160)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(renderVoicesDry)->Arg(1)->Arg(8)->Arg(32)->Arg(160)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
