// Level lamps, processor load, voices and memory as the displays show them.

#include "editor/analysers/MeterDisplays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvan {
namespace {

TEST(LevelLamps, LightAtOnceAndShowTheFraction)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The level is (1 - exp(-1.2 pi * meter)) * 7.99. A meter of 0.1 gives 2.51: two full lamps
    // and a third at 0.51. The factor stays below 8, so even a huge meter leaves the top lamp at
    // 0.99. Negative and non-finite meters leave all lamps dark.
    const struct {
        float meter;
        int lit;         // lamps at 1.0
        float fraction;  // the lamp above them
    } rows[] = {
        {0.0f, 0, 0.0f},
        {0.1f, 2, float((1 - std::exp(-0.6 * 2 * M_PI * 0.1)) * 7.99) - 2},
        {1.0f, 7, float((1 - std::exp(-0.6 * 2 * M_PI)) * 7.99) - 7},
        {1000.0f, 7, 0.99f},
        {NAN, 0, 0.0f},
        {inf, 0, 0.0f},
        {-inf, 0, 0.0f},
        {-5.0f, 0, 0.0f},
    };
    for (const auto& row : rows) {
        LevelLamps lamps;
        lamps.update(row.meter, 0.0f);
        for (int i = 0; i < LevelLamps::kLamps; ++i) {
            const float expect = i < row.lit ? 1.0f : i == row.lit ? row.fraction : 0.0f;
            EXPECT_NEAR(lamps.value[i], expect, 1e-5f) << row.meter << " lamp " << i;
        }
    }
}

TEST(LevelLamps, AFullLampFallsToZeroInAbout111Milliseconds)
{
    LevelLamps lamps;
    lamps.update(1000.0f, 0.0f);
    // The second step passes zero, but the unsigned difference between now and clock is still 10.
    uint32_t clock = 0xFFFFFFF0u; // the tick clock wraps during the fall
    float after110 = -1.0f;
    for (int step = 1; step <= 12; ++step) {
        const uint32_t now = clock + 10;
        lamps.update(0.0f, LevelLamps::decayFor(now, clock));
        clock = now;
        if (step == 11)
            after110 = lamps.value[0];
    }
    // A lamp loses 0.009 per millisecond, so 110 ms leave 1 - 0.99 = 0.01. The twelfth step would
    // go below zero and stops there.
    EXPECT_NEAR(after110, 0.01f, 1e-4f);
    for (float v : lamps.value)
        EXPECT_EQ(v, 0.0f);
}

TEST(InfoDisplays, LoadVoicesAndMemory)
{
    // The percentage goes up late: 12.75 still shows 12, while 12.76 shows 13. Large loads stop at
    // 999.
    const struct {
        float load;
        int32_t percent;
    } loads[] = {{0.0f, 0}, {0.5f, 50}, {0.1275f, 12}, {0.1276f, 13}, {2.5f, 250}, {1e9f, 999}, {NAN, 0},
        {std::numeric_limits<float>::infinity(), 0}, {-1.0f, 0}};
    for (const auto& row : loads)
        EXPECT_EQ(loadPercent(row.load), row.percent) << row.load;

    EXPECT_EQ(voiceDisplay(12, 64), (DisplayValue{0, 64, 0, 12}));
    EXPECT_EQ(voiceDisplay(80, 64), (DisplayValue{0, 64, 0, 64}));
    EXPECT_EQ(voiceDisplay(-3, -1), (DisplayValue{0, 0, 0, 0}));

    const uint64_t mib = 1048576;
    // Below 10 MiB the value counts tenths, from there whole MiB. A tenth is 104857.6 bytes, so
    // 104857 bytes still show 0 and 104858 show 1.
    const struct {
        uint64_t bytes;
        DisplayValue display;
    } memory[] = {{0, {0, 9999, 1, 0}}, {mib / 10, {0, 9999, 1, 0}}, {mib / 10 + 1, {0, 9999, 1, 1}}, {mib * 99 / 10 + 1, {0, 9999, 1, 99}},
        {mib * 10, {0, 999, 0, 10}}, {mib * 2048 + mib / 2, {0, 999, 0, 2048}}};
    for (const auto& row : memory)
        EXPECT_EQ(memoryDisplay(row.bytes), row.display) << row.bytes;
}

} // namespace
} // namespace orvan
