/*
 * Checks the 128 weights that buildZoneWeights writes for a zone with fades, and the table that
 * publishes such weights for keys and velocities. The first test samples chosen keys of several
 * zones; the second checks that publishing moves current() to another address.
 */
#include "engine/synth/ZoneWeights.h"

#include <gtest/gtest.h>

namespace orvan {
namespace {

TEST(ZoneWeights, FadesAndBounds)
{
    struct Case {
        const char* what;
        int low, high, fadeStart, fadeEnd;
        struct Point {
            int key;
            float weight;
        } points[6];
    };
    // A fade counts both its ends, so its outermost key is not silent: from 57 up to a low of 60,
    // key 57 weighs 1/4, 58 2/4 and 59 3/4.
    const Case cases[] = {
        {"inside only", 60, 72, 60, 72, {{59, 0}, {60, 1}, {72, 1}, {73, 0}, {0, 0}, {127, 0}}},
        {"fade in over three keys", 60, 72, 57, 72, {{56, 0}, {57, 0.25f}, {58, 0.5f}, {59, 0.75f}, {60, 1}, {73, 0}}},
        {"fade out over three keys", 60, 72, 60, 75, {{72, 1}, {73, 0.75f}, {74, 0.5f}, {75, 0.25f}, {76, 0}, {59, 0}}},
        {"low and high swapped", 72, 60, 80, 10, {{59, 0}, {60, 1}, {72, 1}, {73, 0}, {66, 1}, {127, 0}}},
        {"negative bytes held to key 0", -20, -5, -128, -1, {{0, 1}, {1, 0}, {127, 0}, {64, 0}, {0, 1}, {2, 0}}},
        {"whole keyboard", 0, 127, 0, 127, {{0, 1}, {64, 1}, {127, 1}, {1, 1}, {126, 1}, {100, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float w[128];
        // The negative fill makes an entry that the builder leaves unwritten fail the range check
        // below.
        std::fill(std::begin(w), std::end(w), -1.0f);
        buildZoneWeights(w, c.low, c.high, c.fadeStart, c.fadeEnd);
        for (float x : w)
            ASSERT_TRUE(x >= 0.0f && x <= 1.0f);
        for (const auto& p : c.points)
            EXPECT_FLOAT_EQ(w[p.key], p.weight) << "key " << p.key;
    }
}

TEST(ZoneWeights, APublishedTableChangesWhole)
{
    ZoneWeightTable table;
    const ZoneWeightTable::Weights* before = &table.current();
    table.publish({0, 60, 60, 0}, {0, 1, 127, 127});
    const ZoneWeightTable::Weights& now = table.current();
    EXPECT_NE(&now, before); // built aside, then swapped in
    EXPECT_EQ(now.key[60], 1.0f);
    EXPECT_EQ(now.key[61], 0.0f);
    EXPECT_EQ(now.velocity[0], 0.5f);
    EXPECT_EQ(now.velocity[127], 1.0f);
}

} // namespace
} // namespace orvan
