/*
 * Pins the tempo lookups at chosen indexes and checks how their groups relate, so that a wrong
 * entry also shows where no literal value is listed.
 */
#include "engine/core/TempoTables.h"

#include <gtest/gtest.h>

namespace orvan {
namespace {

TEST(TempoTables, LookupsClampPresetIndexes)
{
    struct Case { int index; float length; float rate; int swing; int fade; };
    // Indexes outside 0 to 23 take the nearest end: -128 reads as 0 and 127 as 23.
    const Case cases[] = {
        {-128, 0.000001f, 3.75f, 0, 0}, {0, 0.000001f, 3.75f, 0, 0}, {1, 3.75f, 7.5f, 4, 15},
        {2, 7.5f, 15.0f, 2, 30},        {3, 15.0f, 30.0f, 0, 60},    {8, 0.000001f, 5.0f, 0, 960},
        {20, 45.0f, 360.0f, 0, 960},    {23, 360.0f, 360.0f, 0, 960}, {127, 360.0f, 360.0f, 0, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_FLOAT_EQ(TempoTables::syncLength(c.index), c.length);
        EXPECT_FLOAT_EQ(TempoTables::syncRate(c.index), c.rate);
        EXPECT_EQ(TempoTables::swingDivisor(c.index), c.swing);
        EXPECT_EQ(TempoTables::gateFade(c.index), c.fade);
    }
}

TEST(TempoTables, GroupsAreTripletAndDottedOfTheStraightLengths)
{
    // Lengths come in groups of eight whose first entry is skipped here; the rates leave that
    // entry out and pack seven to a group. The triplet of length 2 is length 10, 7.5 * 2 / 3 = 5,
    // and it sits at rate 8.
    for (int i = 1; i < 8; ++i) {
        EXPECT_FLOAT_EQ(TempoTables::syncLength(8 + i), TempoTables::syncLength(i) * 2.0f / 3.0f);
        EXPECT_FLOAT_EQ(TempoTables::syncLength(16 + i), TempoTables::syncLength(i) * 1.5f);
        EXPECT_FLOAT_EQ(TempoTables::syncRate(i - 1), TempoTables::syncLength(i));
        EXPECT_FLOAT_EQ(TempoTables::syncRate(6 + i), TempoTables::syncLength(8 + i));
        EXPECT_FLOAT_EQ(TempoTables::syncRate(13 + i), TempoTables::syncLength(16 + i));
    }
}

} // namespace
} // namespace orvan
