/*
 * Chains five effect units in place over one stereo buffer while a second thread keeps rewriting
 * their parameters. The writer runs until an atomic flag is set after the last block, and one
 * sample that is not finite after the whole chain fails the test.
 */
#include "engine/effects/Delay.h"
#include "engine/effects/Equalizer.h"
#include "engine/effects/LadderFilter.h"
#include "engine/effects/Limiter.h"
#include "engine/effects/LowMidHigh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// A preset thread writes parameters while the audio thread processes, as they do in the
// plug-in; under ThreadSanitizer this shows the hand-over is free of data races, and the
// output must stay finite throughout.
TEST(ConcurrentParameters, PresetWritesWhileProcessing)
{
    Delay delay;
    Equalizer eq;
    LadderFilter filter;
    Limiter limiter;
    LowMidHigh lmh;
    Module* units[] = {&lmh, &eq, &filter, &delay, &limiter};
    for (Module* u : units)
        u->setSampleRate(44100.0f);
    // A failed ASSERT returns from the test at once, so it stands before the thread starts:
    // destroying a std::thread that was not joined ends the program.
    ASSERT_TRUE(delay.activate());

    std::atomic<bool> done{false};
    std::thread preset([&] {
        for (int n = 0; !done.load(std::memory_order_relaxed); ++n) {
            const float x = static_cast<float>(n % 128) / 127.0f;
            lmh.setParameter(n % 10, x);
            const int eqIndex = 1 + n % 50;
            // Band values come in groups of five; the kind gets whole numbers from 0 to 8, the
            // others 0.3 to 0.7.
            eq.setParameter(eqIndex, (eqIndex - 1) % 5 == Equalizer::kKind ? static_cast<float>(n % 9) : 0.3f + 0.4f * x);
            eq.setParameter(Equalizer::kBandCount, static_cast<float>(n % 11));
            filter.setParameter(n % 2, x);
            filter.setMode(n % 24);
            delay.setParameter(n % 16, x);
            delay.setTempoFree(n % 3 == 0);
            limiter.setParameter(n % 3, 0.2f + x * 0.8f);
        }
    });

    std::vector<float> l(256), r(256);
    float* io[2] = {l.data(), r.data()};
    bool finite = true;
    for (int block = 0; block < 400; ++block) {
        for (int i = 0; i < 256; ++i)
            l[i] = r[i] = std::sin(0.05f * static_cast<float>(block * 256 + i));
        for (Module* u : units)
            u->process(io, io, 256, 0);
        for (int i = 0; i < 256; ++i)
            finite = finite && std::isfinite(l[i]) && std::isfinite(r[i]);
    }
    done.store(true);
    // The writer holds references to the locals above, so it must finish before they go.
    preset.join();
    EXPECT_TRUE(finite);
}

} // namespace
} // namespace orvan
