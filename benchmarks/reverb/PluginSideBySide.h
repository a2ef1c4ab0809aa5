#pragma once

// A Debian VST 2.4 effect in the same timing loop as our units: loaded and set up through the
// test host, its processReplacing timed on the input every benchmark here feeds.

#include "benchmarks/reverb/BenchmarkSignal.h"
#include "tools/testhost/Plugin.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace orvan::bench {

// Times the plug-in at path at rate and block. A mono plug-in gets the left channel; extra
// channels get spare buffers. False, with the benchmark skipped, when the plug-in is not
// installed, does not load or is not an audio effect.
inline bool timePlugin(benchmark::State& state, const char* path, float rate, int32_t block)
{
    if (access(path, R_OK) != 0) {
        state.SkipWithError("plug-in not installed");
        return false;
    }
    std::string error;
    auto plugin = testhost::Plugin::load(path, {}, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return false;
    }
    plugin->setSampleRate(rate);
    plugin->setBlockSize(block);
    plugin->resume();
    vst::AEffect* effect = plugin->effect();
    if (effect->numInputs < 1 || effect->numOutputs < 1 || effect->numInputs > 8 || effect->numOutputs > 8 ||
        !effect->processReplacing) {
        state.SkipWithError("not an audio effect");
        return false;
    }
    state.SetLabel(std::to_string(effect->numInputs) + " in, " + std::to_string(effect->numOutputs) + " out");
    std::vector<float> spare(static_cast<size_t>(block) * 16, 0.0f);
    timeAsShareOfCore(state, rate, block, [&](float** in, float** out, int32_t frames) {
        float* inputs[8] = {in[0], in[1]};
        float* outputs[8] = {out[0], out[1]};
        for (int32_t c = 2; c < 8; ++c) {
            inputs[c] = spare.data() + static_cast<size_t>(c) * static_cast<size_t>(block);
            outputs[c] = spare.data() + static_cast<size_t>(8 + c) * static_cast<size_t>(block);
        }
        effect->processReplacing(effect, inputs, outputs, frames);
    });
    plugin->suspend();
    return true;
}

} // namespace orvan::bench
