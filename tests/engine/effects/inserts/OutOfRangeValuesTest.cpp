#include "engine/effects/Compressor.h"
#include "engine/effects/FrequencyShifter.h"
#include "engine/effects/Gate.h"
#include "engine/effects/analogphaser/AnalogPhaser.h"
#include "tests/engine/effects/inserts/UnitSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvan::inserts {
namespace {

// Layer slots hand the units byte / 127 of signed preset bytes, so values down to -1.008
// arrive; each unit stays stable and finite with them.
TEST(InsertUnits, NegativePresetValuesKeepTheUnitsStable)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Module>()> make;
        float gain = 1.5f; // the most the output may exceed the input by
    };
    auto with = []<typename Unit>(Unit*, int32_t index, float value) {
        return [index, value]() -> std::unique_ptr<Module> {
            auto u = std::make_unique<Unit>();
            u->setSampleRate(kRate);
            u->setBlockSize(kBlock);
            u->setParameter(index, value);
            return u;
        };
    };
    const Case cases[] = {
        {"gate attack", with((Gate*)nullptr, Gate::kAttack, -1.0f)},
        {"gate release", with((Gate*)nullptr, Gate::kRelease, -1.0f)},
        {"gate hold", with((Gate*)nullptr, Gate::kHold, -1.0f)},
        {"compressor attack", with((Compressor*)nullptr, Compressor::kAttack, -1.0f)},
        {"compressor release", with((Compressor*)nullptr, Compressor::kRelease, -1.0f)},
        {"ring modulator shape", with((FrequencyShifter*)nullptr, FrequencyShifter::kShape, -1.0f)},
        {"ring modulator offset", with((FrequencyShifter*)nullptr, FrequencyShifter::kOffset, 1e9f)},
        {"phaser sweep low", with((AnalogPhaser*)nullptr, AnalogPhaser::kSweepLow, -1.0f), 8.0f},
        {"phaser sweep high", with((AnalogPhaser*)nullptr, AnalogPhaser::kSweepHigh, -1.0f), 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto unit = c.make();
        // A loud second, then a quiet one: every ramp runs its whole way both ways.
        const size_t n = size_t(2 * kRate);
        std::vector<float> x = sine(330.0, 0.8, n);
        for (size_t i = n / 2; i < n; ++i)
            x[i] *= 0.1f;
        const Stereo y = runInPlace(*unit, {x, x});
        ASSERT_TRUE(allFinite(y.left));
        ASSERT_TRUE(allFinite(y.right));
        const float peak = *std::max_element(y.left.begin(), y.left.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_LT(std::fabs(peak), 0.8f * c.gain);
    }
}

} // namespace
} // namespace orvan::inserts
