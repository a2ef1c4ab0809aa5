/*
 * Checks the value model of Control: a normalised float in 0..1 that is also read and written as
 * an integer of a range. The tests go through the setters, the binding to variables of several
 * types, the wheel and the dirty mark. Each works on controls standing alone, without a frame.
 */
#include "gui/Control.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace orvan {
namespace {

struct Listener : ControlListener {
    int calls = 0;
    void valueChanged(Control*) override { ++calls; }
};

struct RangedControl : Control {
    RangedControl(int32_t minimum, int32_t maximum) : Control(Rect{0, 0, 10, 10}, nullptr, nullptr)
    {
        setRange(minimum, maximum, 0);
    }
};

TEST(ControlValue, IntegerRangeOverTheNormalisedValue)
{
    struct Case {
        const char* name;
        int32_t minimum, maximum;
        // Selects which setter receives the input. The input is a float for all three and is cast
        // to an integer for setIntValue.
        enum Op { value, intValue, ranged } op;
        float input;
        float expectValue;
        int32_t expectInt;
    };
    // A range of two values splits at 0.5; wider ranges round down. On 0..127 the value 0.5 is
    // 63.5 steps, so the integer is 63 and the stored value 63/127. On -12..12 the ranged value 0
    // lies 12 of 24 steps up, which is 0.5. An empty range must not divide by its zero width: the
    // value is 0 and the integer is the minimum.
    const Case cases[] = {
        {"two values: 0.5 and up is the maximum", 0, 1, Case::value, 0.5f, 1.0f, 1},
        {"two values: below 0.5 is the minimum", 0, 1, Case::value, 0.49f, 0.0f, 0},
        {"two values: 5 is the maximum", 0, 1, Case::intValue, 5, 1.0f, 1},
        {"two values: -3 is the minimum", 0, 1, Case::intValue, -3, 0.0f, 0},
        {"full value is the maximum, not one past it", 0, 127, Case::value, 1.0f, 1.0f, 127},
        {"the value snaps to the step below", 0, 127, Case::value, 0.5f, 63.0f / 127.0f, 63},
        {"integers beyond the range are limited", -12, 12, Case::intValue, 40, 1.0f, 12},
        {"a ranged value maps into 0..1", -12, 12, Case::ranged, 0.0f, 0.5f, 0},
        {"a ranged value beyond the range is clamped", 0, 127, Case::ranged, 300.0f, 1.0f, 127},
        {"an empty range: ranged value gives 0", 5, 5, Case::ranged, 9.0f, 0.0f, 5},
        {"an empty range: integer value gives 0", 5, 5, Case::intValue, 5, 0.0f, 5},
        {"an empty range: setValue gives 0", 5, 5, Case::value, 0.7f, 0.0f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangedControl control(c.minimum, c.maximum);
        if (c.op == Case::value)
            control.setValue(c.input);
        else if (c.op == Case::intValue)
            control.setIntValue(int32_t(c.input));
        else
            control.setRangedValue(c.input);
        EXPECT_FLOAT_EQ(control.getValue(), c.expectValue);
        EXPECT_EQ(control.getIntValue(), c.expectInt);
    }
}

TEST(ControlValue, BoundVariablesReadAndWriteTheirStorage)
{
    // Float, 0..127: holds the ranged value; 0..1: the normalised one.
    float f = 0.0f;
    RangedControl ranged(0, 127);
    ranged.bindVariable(&f, BindType::ranged);
    ranged.setValue(1.0f);
    ranged.writeVariable();
    EXPECT_FLOAT_EQ(f, 127.0f);
    RangedControl unit(0, 1);
    // The variable still holds 127 from the control before, far beyond this range. Binding reads
    // it at once and limits it, hence the normalised 1.
    unit.bindVariable(&f, BindType::ranged);
    EXPECT_FLOAT_EQ(unit.getValue(), 1.0f);
    unit.setValue(0.25f); // a float binding keeps the value unsnapped
    unit.writeVariable();
    EXPECT_FLOAT_EQ(f, 0.25f);

    // Flag on 0..4: any non-zero byte reads as 4; only 4 writes 1.
    uint8_t flag = 9;
    RangedControl toggle(0, 4);
    toggle.bindVariable(&flag, BindType::flag);
    EXPECT_EQ(toggle.getIntValue(), 4);
    // Only the top of the range counts as set: 3 of 4 is written as 0, although a stored non-zero
    // byte would read back as 4.
    for (auto [n, written] : {std::pair{4, 1}, std::pair{3, 0}, std::pair{0, 0}}) {
        toggle.setIntValue(n);
        toggle.writeVariable();
        EXPECT_EQ(flag, written) << n;
    }

    // Integers of 8, 16 and 32 bits, read and written through the range.
    int8_t i8 = -5;
    int16_t i16 = 300;
    int32_t i32 = -70000;
    RangedControl c8(-64, 63), c16(-1000, 1000), c32(-100000, 100000);
    // The low bits of the code carry a size, here 7, which boundSize returns. A code without them
    // gives 255, as the 16-bit binding shows.
    c8.bindVariable(&i8, BindType::int8 | 7);
    c16.bindVariable(&i16, BindType::int16);
    c32.bindVariable(&i32, BindType::int32);
    EXPECT_EQ(c8.getIntValue(), -5);
    EXPECT_EQ(c8.boundSize(), 7u);
    EXPECT_EQ(c16.getIntValue(), 300);
    EXPECT_EQ(c16.boundSize(), 255u);
    EXPECT_EQ(c32.getIntValue(), -70000);
    c8.setIntValue(63);
    c16.setIntValue(-1000);
    // One below the maximum on a range of 200000 steps. A step is 0.000005 of the normalised
    // value, still well above the resolution of a float near 1 (about 0.00000006), so the integer
    // survives the round trip.
    c32.setIntValue(99999);
    c8.writeVariable();
    c16.writeVariable();
    c32.writeVariable();
    EXPECT_EQ(i8, 63);
    EXPECT_EQ(i16, -1000);
    EXPECT_EQ(i32, 99999);

    // An unknown code only stores its bits.
    int32_t other = 17;
    RangedControl plain(0, 127);
    // Neither direction touches the variable: it keeps 17 while the control moves to 3.
    plain.bindVariable(&other, 0x70000);
    plain.setIntValue(3);
    plain.writeVariable();
    EXPECT_EQ(other, 17);
    EXPECT_EQ(plain.getIntValue(), 3);
}

TEST(ControlValue, TheWheelStepsAndClampsWithoutSnapping)
{
    Listener listener;
    Control c(Rect{0, 0, 10, 10}, &listener, nullptr);
    c.setRange(0, 127, 0);
    c.setValue(0.2f);
    c.setDirty(false);
    // Three steps down from about 0.2 pass the lower end, so the value stops at 0 and the listener
    // is told once.
    EXPECT_TRUE(c.onWheel(nullptr, Point{}, -3.0f));
    EXPECT_FLOAT_EQ(c.getValue(), 0.0f);
    EXPECT_EQ(listener.calls, 1);
    c.setDirty(false);
    EXPECT_TRUE(c.onWheel(nullptr, Point{}, -1.0f)); // already at 0: no change reported
    EXPECT_EQ(listener.calls, 1);
    // A step of 0.003 is less than one of the 127 steps (about 0.0079). If the wheel snapped, the
    // value would fall back to 0 and never leave it.
    c.setWheelStep(0.003f);
    c.onWheel(nullptr, Point{}, 1.0f);
    EXPECT_FLOAT_EQ(c.getValue(), 0.003f);
}

TEST(ControlValue, AChangedValueIsDirtyUntilDrawn)
{
    Control c(Rect{0, 0, 10, 10}, nullptr, nullptr);
    EXPECT_TRUE(c.isDirty()); // new controls are drawn once
    c.setDirty(false);
    EXPECT_FALSE(c.isDirty());
    c.setValue(0.5f);
    EXPECT_TRUE(c.isDirty());
    c.setDirty(false);
    // Storing the integer just read has to give the same normalised value, and an unchanged value
    // must not cause a redraw.
    c.setIntValue(c.getIntValue());
    EXPECT_FALSE(c.isDirty());
}

} // namespace
} // namespace orvan
