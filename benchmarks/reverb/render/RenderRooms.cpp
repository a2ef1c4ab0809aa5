// orvan-reverb-render OUT_DIR: renders the burst input of the reverb benchmarks through the
// reverb module for every room type, both quality settings and host rates 44.1, 48 and 96 kHz,
// in host blocks of changing length, with a change of every setting half-way. Writes one
// 32-bit float WAVE file per case, room-RATE-QUALITY-roomTYPE.wav, for checksums that pin the
// room's output (tools/ci/pin-output.sh).

#include "../BenchmarkSignal.h"
#include "engine/reverb/Reverb.h"
#include "tools/testhost/WavWriter.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using orvan::Reverb;

constexpr int32_t kCapacity = 512;
constexpr int32_t kBlocks[] = {512, 1, 33, 256, 100, 511, 7, 64};
constexpr double kSeconds = 2.0;

struct Setting {
    Reverb::Parameter parameter;
    float value;
};
// Half-way: shorter, smaller, more modulated, both cuts moved, damped, pre-delayed.
constexpr Setting kHalfWay[] = {
    {Reverb::kDecay, 0.6f},  {Reverb::kSize, 0.3f},    {Reverb::kModulation, 0.9f}, {Reverb::kLowCut, 0.02f},
    {Reverb::kHighCut, 0.4f}, {Reverb::kDamping, 0.5f}, {Reverb::kPreDelay, 0.05f},
};

std::vector<std::vector<float>> render(float rate, float economy, float roomType)
{
    Reverb reverb;
    reverb.setSampleRate(rate);
    reverb.setBlockSize(kCapacity);
    if (!reverb.activate())
        throw std::runtime_error("the reverb did not activate");
    reverb.setParameter(Reverb::kEconomy, economy);
    reverb.setParameter(Reverb::kRoomType, roomType);

    const size_t total = static_cast<size_t>(rate * kSeconds);
    const std::vector<float> left = orvan::bench::burstSignal(rate, kSeconds, 1);
    const std::vector<float> right = orvan::bench::burstSignal(rate, kSeconds, 2);
    std::vector<std::vector<float>> out{left, right};
    bool changed = false;
    size_t done = 0;
    for (size_t b = 0; done < total; ++b) {
        if (!changed && done >= total / 2) {
            for (const Setting& s : kHalfWay)
                reverb.setParameter(s.parameter, s.value);
            changed = true;
        }
        const int32_t frames = static_cast<int32_t>(std::min<size_t>(kBlocks[b % std::size(kBlocks)], total - done));
        float* io[2] = {out[0].data() + done, out[1].data() + done};
        reverb.process(io, io, frames, 0);
        done += static_cast<size_t>(frames);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    orvan::loadMxcsr(0x1F80);
    try {
        for (float rate : {44100.0f, 48000.0f, 96000.0f})
            for (float economy : {1.0f, 0.0f})
                for (float type : {0.0f, 1.0f, 2.0f}) {
                    const std::string name = std::string(argv[1]) + "/room-" + std::to_string(static_cast<int>(rate)) +
                                             (economy > 0.5f ? "-economy" : "-full") + "-room" +
                                             std::to_string(static_cast<int>(type)) + ".wav";
                    orvan::testhost::writeWav(name, render(rate, economy, type), static_cast<int>(rate),
                                              orvan::testhost::WavFormat::Float32);
                }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
