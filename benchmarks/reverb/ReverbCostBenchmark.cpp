// The reverb module's cost as a share of one core: host rates 44.1 and 96 kHz, both quality
// settings (economy 1 is the default: 22050 Hz inside), each room type, 512-frame blocks.

#include "BenchmarkSignal.h"
#include "engine/reverb/Reverb.h"

#include <cstring>
#include <string>

namespace {

using orvan::Reverb;

void reverbCost(benchmark::State& state, float rate, float economy, float roomType)
{
    constexpr int32_t kBlock = 512;
    Reverb reverb;
    reverb.setSampleRate(rate);
    reverb.setBlockSize(kBlock);
    if (!reverb.activate()) {
        state.SkipWithError("reverb did not activate");
        return;
    }
    reverb.setParameter(Reverb::kEconomy, economy);
    reverb.setParameter(Reverb::kRoomType, roomType);
    orvan::bench::timeAsShareOfCore(state, rate, kBlock, [&](float** in, float** out, int32_t frames) {
        std::memcpy(out[0], in[0], sizeof(float) * static_cast<size_t>(frames));
        std::memcpy(out[1], in[1], sizeof(float) * static_cast<size_t>(frames));
        reverb.process(out, out, frames, 0);
    });
}

const bool registered = [] {
    for (float rate : {44100.0f, 96000.0f})
        for (float economy : {1.0f, 0.0f})
            for (float type : {0.0f, 1.0f, 2.0f}) {
                const std::string name = "Reverb/" + std::to_string(static_cast<int>(rate)) +
                                         (economy > 0.5f ? "/economy" : "/full") + "/room" +
                                         std::to_string(static_cast<int>(type));
                benchmark::RegisterBenchmark(name.c_str(), reverbCost, rate, economy, type);
            }
    return true;
}();

} // namespace
