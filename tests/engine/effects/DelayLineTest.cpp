#include "engine/effects/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvan {
namespace {

// Writes 1, 2, 3, ... so that y(n) = written - n + 1 can be read back by value.
void writeRamp(DelayLine& line, int count)
{
    for (int i = 1; i <= count; ++i)
        line.write(static_cast<float>(i));
}

TEST(DelayLine, AllocationKeepsSameLengthAndFailsOnNonPositive)
{
    DelayLine line;
    EXPECT_FALSE(line.allocate(0));
    EXPECT_FALSE(line.allocate(-5));
    EXPECT_EQ(line.length(), 0);
    EXPECT_EQ(line.read(3.0f), 0.0f);
    line.write(1.0f); // no buffer: ignored

    ASSERT_TRUE(line.allocate(8));
    writeRamp(line, 3);
    ASSERT_TRUE(line.allocate(8)); // unchanged length keeps the samples
    EXPECT_EQ(line.read(1.0f), 3.0f);
    ASSERT_TRUE(line.allocate(16)); // a new length starts from silence
    EXPECT_EQ(line.length(), 16);
    EXPECT_EQ(line.read(1.0f), 0.0f);
    line.free();
    EXPECT_FALSE(line.hasBuffer());
    EXPECT_EQ(line.length(), 0);
}

TEST(DelayLine, FractionalReadInterpolatesBetweenNeighbours)
{
    DelayLine line;
    ASSERT_TRUE(line.allocate(8));
    writeRamp(line, 11); // wraps: slots hold 9, 10, 11, 4 .. 8; last written 11
    struct Case {
        float delay;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 11.0f}, {2.0f, 10.0f}, {3.0f, 9.0f}, {4.0f, 8.0f}, // across the wrap
        {1.5f, 10.5f}, {2.25f, 9.75f}, {7.0f, 5.0f},
        {8.0f, 4.0f},                  // the full length reads the oldest sample
        {-3.0f, 4.0f}, {100.0f, 4.0f}, // out of range: limited to 0..length
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(line.read(c.delay), c.expected) << "delay " << c.delay;
}

TEST(DelayLine, SetDelayJumpsFirstThenGlides)
{
    DelayLine line;
    ASSERT_TRUE(line.allocate(1000));
    line.setGlideCoefficient(0.5f);
    line.setDelay(100.0f, false); // first call after allocation: immediate
    EXPECT_EQ(line.currentDelay(), 100.0f);
    line.setDelay(200.0f, false);
    EXPECT_EQ(line.currentDelay(), 100.0f);
    line.glide();
    EXPECT_EQ(line.currentDelay(), 150.0f);
    line.setDelay(5000.0f, true); // limited to the length
    EXPECT_EQ(line.targetDelay(), 1000.0f);
    EXPECT_EQ(line.currentDelay(), 1000.0f);
    ASSERT_TRUE(line.allocate(500)); // reallocation restarts the first-call jump
    line.setDelay(20.0f, false);
    EXPECT_EQ(line.currentDelay(), 20.0f);
}

TEST(DelayLine, EchoAppliesDampingAndLowCutAndClearResetsThem)
{
    DelayLine line;
    ASSERT_TRUE(line.allocate(4));
    line.setDelay(1.0f, true);
    line.setDampingCoefficient(0.5f);
    line.write(1.0f);
    // damped = 1 + (0 - 1) 0.5 = 0.5; no low cut yet
    EXPECT_NEAR(line.echo(), 0.5f, 1e-6f);
    line.write(1.0f);
    EXPECT_NEAR(line.echo(), 0.75f, 1e-6f);

    line.clear();
    line.setDampingCoefficient(0.0f);
    line.setLowCutCoefficient(0.25f);
    for (int i = 0; i < 200; ++i) { // a constant signal is removed by the low cut
        line.write(1.0f);
        const float e = line.echo();
        if (i == 0) {
            EXPECT_NEAR(e, 0.75f, 1e-6f);
        }
        if (i == 199) {
            EXPECT_NEAR(e, 0.0f, 1e-6f);
        }
    }
}

} // namespace
} // namespace orvan
