// The reverb next to the reverb plug-ins Debian ships as VST 2.4 libraries, on the same input
// in the same timing loop. The plug-ins are loaded and set up through the test host, then
// their processReplacing is called on the prepared input; Orvan.so is an instrument and
// cannot feed its reverb an input, so the reverb module runs on its own in that loop.

#include "BenchmarkSignal.h"
#include "engine/reverb/Reverb.h"

#include "tools/testhost/Plugin.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kBlock = 512;

void orvanReverb(benchmark::State& state, float rate)
{
    orvan::Reverb reverb;
    reverb.setSampleRate(rate);
    reverb.setBlockSize(kBlock);
    reverb.activate();
    orvan::bench::timeAsShareOfCore(state, rate, kBlock, [&](float** in, float** out, int32_t frames) {
        std::memcpy(out[0], in[0], sizeof(float) * static_cast<size_t>(frames));
        std::memcpy(out[1], in[1], sizeof(float) * static_cast<size_t>(frames));
        reverb.process(out, out, frames, 0);
    });
}

void debianPlugin(benchmark::State& state, const char* path, float rate)
{
    if (access(path, R_OK) != 0) {
        state.SkipWithError("plug-in not installed");
        return;
    }
    std::string error;
    auto plugin = orvan::testhost::Plugin::load(path, {}, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return;
    }
    plugin->setSampleRate(rate);
    plugin->setBlockSize(kBlock);
    plugin->resume();
    orvan::vst::AEffect* effect = plugin->effect();
    if (effect->numInputs < 1 || effect->numOutputs < 1 || effect->numInputs > 8 || effect->numOutputs > 8 ||
        !effect->processReplacing) {
        state.SkipWithError("not an audio effect");
        return;
    }
    // A mono plug-in gets the left channel; extra channels get spare buffers.
    state.SetLabel(std::to_string(effect->numInputs) + " in, " + std::to_string(effect->numOutputs) + " out");
    std::vector<float> spare(kBlock * 16, 0.0f);
    orvan::bench::timeAsShareOfCore(state, rate, kBlock, [&](float** in, float** out, int32_t frames) {
        float* inputs[8] = {in[0], in[1]};
        float* outputs[8] = {out[0], out[1]};
        for (int32_t c = 2; c < 8; ++c) {
            inputs[c] = spare.data() + static_cast<size_t>(c) * kBlock;
            outputs[c] = spare.data() + static_cast<size_t>(8 + c) * kBlock;
        }
        effect->processReplacing(effect, inputs, outputs, frames);
    });
    plugin->suspend();
}

const bool registered = [] {
    for (float rate : {44100.0f, 96000.0f}) {
        const std::string r = std::to_string(static_cast<int>(rate));
        benchmark::RegisterBenchmark(("Side/" + r + "/OrvanReverb").c_str(), orvanReverb, rate);
        const struct {
            const char* name;
            const char* path;
        } plugins[] = {
            {"DragonflyHall", "/usr/lib/lxvst/DragonflyHallReverb-vst.so"},
            {"DragonflyRoom", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so"},
            {"MVerb", "/usr/lib/vst/MVerb-vst.so"},
            {"MaFreeverb", "/usr/lib/vst/MaFreeverb-vst.so"},
        };
        for (const auto& p : plugins)
            benchmark::RegisterBenchmark(("Side/" + r + "/" + p.name).c_str(), debianPlugin, p.path, rate);
    }
    return true;
}();

} // namespace
