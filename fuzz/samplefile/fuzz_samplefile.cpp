// Loads any bytes as a ".ors" sample file and plays every loaded zone briefly in each play
// mode and quality: nothing may read or write outside the sample block.

#include "engine/samples/SamplePlayer.h"
#include "engine/samples/SampleSetLoader.h"
#include "platform/File.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace orvan;

namespace {

const std::string& scratchPath()
{
    // The process id keeps fuzzers running side by side off each other's file. The path is built
    // once, so every input of a run overwrites the same file.
    static const std::string path = "/tmp/fuzz_samplefile-" + std::to_string(::getpid()) + ".ors";
    return path;
}

void playZones(const SampleSet& set, uint8_t seed)
{
    // Static, so that one player serves all inputs and its scratch memory outlives each call.
    static auto player = std::make_unique<SamplePlayer>();
    static std::vector<float> scratch(Module::kScratchBuffers * 64);
    static bool configured = false;
    if (!configured) {
        player->setSampleRate(44100.0f);
        player->setTuning(440.0f);
        player->setScratchBuffers(scratch.data(), 64);
        configured = true;
    }
    float left[64], right[64];
    float* out[2] = {left, right};
    for (const SampleZone& zone : set.zones) {
        if (zone.frames == 0)
            continue;
        for (int mode = 0; mode < SamplePlayer::kPlayModeCount; ++mode) {
            player->setPlayMode(mode);
            player->setQuality((mode + seed) % SamplePlayer::kQualityCount);
            player->resetVoice(0);
            player->startZone(&zone, (seed & 7) / 4.0f, 0.0f, 0);
            // The seed shifts the pitch by -12 to +37 keys around the root: seed 60 gives 60 % 50
            // - 12 = -2.
            player->setVoicePitch(static_cast<float>(zone.rootKey) + static_cast<float>(seed % 50) - 12.0f, 0);
            for (int block = 0; block < 3; ++block)
                player->process(out, nullptr, 64, 0);
        }
    }
    // The player was handed pointers to zones that the caller unloads next, so it is reset first.
    player->reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(scratchPath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, which the reopened file must see.
    std::fclose(f);
    File file;
    if (!file.open("%s", File::shareRead, scratchPath().c_str()))
        return 0;
    SampleSet set{};
    if (loadSampleFile(file, set) == SampleLoadResult::Loaded)
        playZones(set, size > 0 ? data[size - 1] : 0);
    // Runs after a failed load as well, which is why the set starts out zeroed.
    unloadSampleSet(set);
    return 0;
}
