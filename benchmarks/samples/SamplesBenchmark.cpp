/*
 * Measures three stages of sample playback on generated signals: decoding one packed block in
 * memory, loading a large sample file, and running one looping voice. The encoders under
 * tools/orsenc build the input, so no recorded material has to be installed. Both benchmarks that
 * go through a file put the process id in its name, which keeps simultaneous runs from overwriting
 * each other. Signal building and encoding stay outside the timing loops, while opening, loading
 * and unloading a set are the measured work of the load benchmark.
 */
#include "engine/samples/SampleDecoder.h"
#include "engine/samples/SamplePlayer.h"
#include "engine/samples/SampleSetLoader.h"
#include "platform/File.h"
#include "tools/orsenc/SampleEncoder.h"
#include "tools/orsenc/SampleFileWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace orvan;

namespace {

// A recording-like signal: a few decaying partials over a little noise.
std::vector<int32_t> take(size_t frames, uint32_t seed)
{
    // The fixed seed gives the same signal in each run with the same standard library, so packed
    // sizes and times can be compared.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 60.0);
    std::vector<int32_t> x(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        // The partials add up to at most 9000 * 1.6 = 14400, and the noise has a deviation of 60,
        // so the values stay far inside 16 bits and decode can narrow them to int16_t without
        // loss.
        const double v = 9000 * std::exp(-t) * (std::sin(1382.3 * t) + 0.4 * std::sin(2764.6 * t + 1) + 0.2 * std::sin(5529.2 * t));
        x[i] = static_cast<int32_t>(std::lround(v + noise(rng)));
    }
    return x;
}

// Decodes a million samples of one block; items are samples. Argument: the 24-bit form.
void decode(benchmark::State& state)
{
    const bool wide = state.range(0) != 0;
    const std::vector<int32_t> signal = take(1 << 20, 1);
    std::vector<uint8_t> block;
    if (wide) {
        std::vector<int32_t> fine(signal.size());
        // The old sample becomes the upper 16 bits and a changing byte fills the lower 8. As 37 is
        // odd, the byte runs through 256 different values before it repeats; i = 7 gives 259 % 256
        // = 3.
        for (size_t i = 0; i < fine.size(); ++i)
            fine[i] = signal[i] * 256 + static_cast<int32_t>((i * 37) % 256);
        block = orsenc::encodeSamples24(fine.data(), fine.size());
    } else {
        const std::vector<int16_t> samples(signal.begin(), signal.end());
        block = orsenc::encodeSamples16(samples.data(), samples.size());
    }
    // Decoded samples are packed at three bytes each in the wide form and two in the other.
    std::vector<uint8_t> out(signal.size() * (wide ? 3 : 2));
    for (auto _ : state) {
        decodeSamples(out.data(), signal.size(), block.data(), block.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(signal.size()));
    state.counters["packed bits per sample"] = 8.0 * static_cast<double>(block.size()) / static_cast<double>(signal.size());
}
BENCHMARK(decode)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A set whose sample block holds 100 MB: 64 mono zones of 819,200 frames, written once and
// removed when the benchmarks end.
struct LargeSetFile {
    std::string path = "/tmp/orvan-bench-100mb-" + std::to_string(::getpid()) + ".ors";
    LargeSetFile()
    {
        std::vector<orsenc::ZoneSource> zones(64);
        for (int k = 0; k < 64; ++k) {
            zones[k].rootKey = 32 + k;
            // Each zone covers exactly one key, 32 to 95, so no two zones overlap.
            zones[k].lowKey = zones[k].highKey = 32 + k;
            zones[k].channels.push_back(take(819200, k));
        }
        orsenc::writeSampleFile(path, zones);
    }
    ~LargeSetFile() { ::unlink(path.c_str()); }
};

const std::string& largeSetPath()
{
    // The file is written on the first call, so a run that filters out the load benchmark never
    // pays for it. The destructor removes it at normal exit.
    static const LargeSetFile file;
    return file.path;
}

void load100MegabyteSet(benchmark::State& state)
{
    // Fetched ahead of the loop because the first call writes the file.
    const std::string& path = largeSetPath();
    int64_t bytes = 0;
    for (auto _ : state) {
        File file;
        file.open("%s", File::shareRead, path.c_str());
        SampleSet set{};
        loadSampleFile(file, set);
        bytes = set.blockBytes;
        unloadSampleSet(set);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["block MB"] = static_cast<double>(bytes) / 1e6;
}
// Wall time counts here because waiting for the disk does not show up in CPU time.
BENCHMARK(load100MegabyteSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One voice of a looping zone at a step that is not 1, per quality; items are output samples.
void playVoice(benchmark::State& state)
{
    // Built once and shared by all argument combinations, since the function runs anew for each of
    // them.
    static const std::vector<uint8_t> bytes = [] {
        orsenc::ZoneSource z;
        z.rootKey = 60;
        z.loopStart = 1000;
        z.channels.push_back(take(44100, 9));
        return orsenc::buildSampleFile({z});
    }();
    const std::string path = "/tmp/orvan-bench-voice-" + std::to_string(::getpid()) + ".ors";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    File file;
    file.open("%s", File::shareRead, path.c_str());
    SampleSet set{};
    loadSampleFile(file, set);
    ::unlink(path.c_str());

    constexpr int kBlock = 512;
    auto player = std::make_unique<SamplePlayer>();
    std::vector<float> scratch(Module::kScratchBuffers * kBlock), left(kBlock), right(kBlock);
    player->setSampleRate(44100.0f);
    player->setTuning(440.0f);
    player->setScratchBuffers(scratch.data(), kBlock);
    player->setQuality(static_cast<int32_t>(state.range(0)));
    player->resetVoice(0);
    // The player gets a pointer into set, so the set is unloaded only after the last process call.
    player->startZone(&set.zones[0], 0.0f, 0.0f, 0);
    // Key 60 is the zone's root key; 63.3 lies 3.3 semitones higher, a pitch ratio of about 1.21.
    player->setVoicePitch(state.range(1) ? 60.0f : 63.3f, 0);
    float* out[2] = {left.data(), right.data()};
    for (auto _ : state) {
        player->process(out, nullptr, kBlock, 0);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    unloadSampleSet(set);
}
// Five qualities run off the root key, then quality 3 once more on it.
BENCHMARK(playVoice)->ArgNames({"quality", "rootKey"})->ArgsProduct({{0, 1, 2, 3, 4}, {0}})->Args({3, 1});

} // namespace
