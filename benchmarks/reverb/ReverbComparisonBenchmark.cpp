// The reverb next to the reverb plug-ins Debian ships as VST 2.4 libraries, on the same input
// in the same timing loop. The plug-ins are loaded and set up through the test host, then
// their processReplacing is called on the prepared input; Orvan.so is an instrument and
// cannot feed its reverb an input, so the reverb module runs on its own in that loop.

#include "PluginSideBySide.h"
#include "engine/reverb/Reverb.h"

#include <string>

namespace {

constexpr int32_t kBlock = 512;

void orvanReverb(benchmark::State& state, float rate)
{
    orvan::Reverb reverb;
    reverb.setSampleRate(rate);
    reverb.setBlockSize(kBlock);
    reverb.activate();
    orvan::bench::timeInPlace(state, rate, kBlock, reverb);
}

void debianPlugin(benchmark::State& state, const char* path, float rate)
{
    orvan::bench::timePlugin(state, path, rate, kBlock);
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
