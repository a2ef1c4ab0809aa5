/*
 * Runs five insert units in series on one buffer while a second thread keeps rewriting their
 * parameters and mix gains. The two threads share the units and a stop flag; the audio buffer
 * belongs to the main thread alone. The preset thread has to be told to stop before it is joined.
 */
#include "InsertTestSignals.h"
#include "engine/effects/Chorus.h"
#include "engine/effects/Degrader.h"
#include "engine/effects/Distortion.h"
#include "engine/effects/Phaser.h"
#include "engine/effects/StereoEnhancer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvan::inserts {
namespace {

// A preset thread sets the insert units' parameters, mode changes and mix gains included,
// while the audio thread processes them; the output stays finite throughout.
TEST(InsertUnitsConcurrency, PresetWritesWhileProcessing)
{
    Degrader degrader;
    Distortion distortion;
    StereoEnhancer enhancer;
    Phaser phaser;
    Chorus chorus;
    Module* units[] = {&degrader, &distortion, &enhancer, &phaser, &chorus};
    for (Module* u : units) {
        u->setSampleRate(kRate);
        u->setBlockSize(256);
    }
    // This comes before the thread starts: a fatal assertion returns from the test, and destroying
    // a joinable std::thread ends the program.
    ASSERT_TRUE(chorus.activate());

    std::atomic<bool> done{false};
    std::thread preset([&] {
        for (int n = 0; !done.load(std::memory_order_relaxed); ++n) {
            const float x = static_cast<float>(n % 128) / 127.0f;
            // Parameter 0 gets whole numbers as modes and the others get x in 0..1. Here n = 0, 5,
            // 10 writes modes 0, 2, 1.
            degrader.setParameter(n % 5, n % 5 == 0 ? static_cast<float>(n % 3) : x);
            distortion.setParameter(n % 5, n % 5 == 0 ? static_cast<float>(n % 3) : x);
            enhancer.setParameter(n % 4, x);
            phaser.setParameter(n % 11, n % 11 == 0 ? static_cast<float>(n % 2) : x);
            chorus.setParameter(n % 14, n % 14 == 0 ? static_cast<float>(n % 6) : x);
            for (Module* u : units)
                u->setDryWet(1.0f - x, x);
        }
    });

    Stereo io(256);
    bool finite = true;
    for (int block = 0; block < 400; ++block) {
        // The sine runs on across blocks, and refilling the buffer keeps one block's output from
        // feeding the next.
        for (int i = 0; i < 256; ++i)
            io.left[i] = io.right[i] = 0.5f * std::sin(0.05f * static_cast<float>(block * 256 + i));
        for (Module* u : units)
            u->process(io.pair(), io.pair(), 256, 0);
        finite = finite && allFinite(io.left) && allFinite(io.right);
    }
    // Without this store the loop in the preset thread would not end and join would wait forever.
    done.store(true);
    preset.join();
    EXPECT_TRUE(finite);
}

} // namespace
} // namespace orvan::inserts
