#include "engine/effects/Compressor.h"
#include "engine/effects/FrequencyShifter.h"
#include "engine/effects/Gate.h"
#include "engine/effects/analogphaser/AnalogPhaser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// A preset thread writes the units' parameters while the audio thread processes, as they do
// in the plug-in; under ThreadSanitizer this shows the hand-over is free of data races, and
// the output stays finite throughout.
TEST(InsertParameterThreads, PresetWritesWhileProcessing)
{
    Gate gate;
    Compressor compressor;
    FrequencyShifter shifter;
    AnalogPhaser phaser;
    Module* units[] = {&gate, &compressor, &shifter, &phaser};
    for (Module* u : units) {
        u->setSampleRate(44100.0f);
        u->setBlockSize(256);
    }
    ASSERT_TRUE(phaser.isActive());

    std::atomic<bool> done{false};
    std::thread preset([&] {
        for (int n = 0; !done.load(std::memory_order_relaxed); ++n) {
            const float x = static_cast<float>(n % 128) / 127.0f;
            gate.setParameter(n % Gate::kParameterCount, x);
            compressor.setParameter(n % Compressor::kParameterCount, x);
            shifter.setParameter(n % FrequencyShifter::kParameterCount, x);
            phaser.setParameter(n % AnalogPhaser::kParameterCount, x);
            phaser.setDryWet(x, 1.0f - x);
        }
    });

    std::vector<float> l(256), r(256);
    float* io[2] = {l.data(), r.data()};
    bool finite = true;
    for (int block = 0; block < 300; ++block) {
        for (int i = 0; i < 256; ++i)
            l[i] = r[i] = 0.5f * std::sin(0.05f * static_cast<float>(block * 256 + i));
        for (Module* u : units) {
            u->process(io, io, 256, 0);
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite(l[i]) && std::isfinite(r[i]);
        }
    }
    done.store(true);
    preset.join();
    EXPECT_TRUE(finite);
}

} // namespace
} // namespace orvan
