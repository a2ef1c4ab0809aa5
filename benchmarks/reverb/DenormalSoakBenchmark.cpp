// A burst, then 60 seconds of silence with flush-to-zero off: the reverb's cost per block
// must stay flat while its tail decays towards the denormal range. Reports the cost of the
// first and of the last second of silence and their ratio.

#include "BenchmarkSignal.h"
#include "engine/reverb/Reverb.h"

#include <cstring>

namespace {

using orvan::Reverb;

void denormalSoak(benchmark::State& state)
{
    constexpr int32_t kBlock = 512;
    constexpr float kRate = 44100.0f;
    constexpr int kSilentSeconds = 60;
    const int blocksPerSecond = static_cast<int>(kRate) / kBlock;
    orvan::loadMxcsr(0x1F80);
    Reverb reverb;
    reverb.setSampleRate(kRate);
    reverb.setBlockSize(kBlock);
    reverb.activate();
    reverb.setParameter(Reverb::kDecay, state.range(0) / 100.0f);
    const std::vector<float> burst = orvan::bench::burstSignal(kRate, 0.5, 7);
    std::vector<float> l(kBlock), r(kBlock);
    float* io[2] = {l.data(), r.data()};
    std::vector<double> secondCost(kSilentSeconds, 0.0);
    for (auto _ : state) {
        reverb.reset();
        for (size_t done = 0; done + kBlock <= burst.size(); done += kBlock) {
            std::memcpy(l.data(), burst.data() + done, sizeof(float) * kBlock);
            std::memcpy(r.data(), burst.data() + done, sizeof(float) * kBlock);
            reverb.process(io, io, kBlock, 0);
        }
        for (int s = 0; s < kSilentSeconds; ++s) {
            const double start = orvan::bench::threadSeconds();
            for (int b = 0; b < blocksPerSecond; ++b) {
                std::memset(l.data(), 0, sizeof(float) * kBlock);
                std::memset(r.data(), 0, sizeof(float) * kBlock);
                reverb.process(io, io, kBlock, 0);
            }
            secondCost[static_cast<size_t>(s)] += orvan::bench::threadSeconds() - start;
        }
    }
    const double audio = static_cast<double>(state.iterations()) * blocksPerSecond * kBlock / kRate;
    const auto share = [&](int s) { return secondCost[static_cast<size_t>(s)] / audio * 100.0; };
    double worst = 0.0;
    for (int s = 0; s < kSilentSeconds; ++s)
        worst = std::max(worst, share(s));
    state.counters["first_s_core%"] = share(0);
    state.counters["last_s_core%"] = share(kSilentSeconds - 1);
    state.counters["worst_s_core%"] = worst;
    state.counters["last/first"] = share(kSilentSeconds - 1) / share(0);
}

// Decay parameter in hundredths: the default (1.35 s) and the longest of the medium room (14 s).
BENCHMARK(denormalSoak)->Arg(8)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
