/*
 * Checks how far sliders and knobs move for a given mouse drag, and what the modifier keys, the
 * other buttons and the wheel change about it. The distance tables run through drag(), which
 * builds a fresh bench for each row, so no row depends on the one before. Tests that need the
 * value during the drag, the captured view or the cursor drive a bench themselves. Sliders follow
 * horizontal movement and knobs vertical movement, and in the plain case 200 px cover the whole
 * range.
 */
#include "ControlHarness.h"

#include "gui/AnimKnob.h"
#include "gui/Slider.h"

#include <gtest/gtest.h>

#include <string>

namespace orvan {
namespace {

using namespace test;

// One step of a drag: the pointer moves to (x, y) with these modifier keys held.
struct Step {
    int32_t x;
    int32_t y;
    // Nothing carries over from the press: a row that keeps Shift down has to repeat it in its
    // steps.
    uint32_t mods = 0;
};

struct DragRow {
    const char* what;
    int32_t minimum;
    int32_t maximum;
    float start;
    uint32_t button;
    uint32_t mods; // at the press
    std::vector<Step> steps;
    int32_t expected; // integer value after the last step
};

// Presses at (100, 100) in a 200 x 200 frame, moves along the steps and releases.
template <typename T>
int32_t drag(const DragRow& row, void (*setUp)(T&) = nullptr)
{
    Bench bench(200, 200);
    ValueLog log;
    // T cannot be deduced from a lambda passed as setUp, so callers name the control type
    // themselves.
    auto* c = bench.add(std::make_unique<T>(Rect{0, 0, 200, 200}, &log, nullptr));
    if (setUp)
        setUp(*c);
    c->setRange(row.minimum, row.maximum, 0);
    c->setValue(row.start);
    bench.down(100, 100, row.button, row.mods);
    for (const Step& s : row.steps)
        bench.move(s.x, s.y, s.mods);
    // Read while the button is still down, so that the result is the drag's alone and not
    // something the release did.
    const int32_t value = c->getIntValue();
    // Released where the last step ended, so the release adds no distance; without steps that is
    // the press point.
    bench.up(row.steps.empty() ? 100 : row.steps.back().x, row.steps.empty() ? 100 : row.steps.back().y,
        row.button);
    return value;
}

TEST(SliderDrag, DistancesToValues)
{
    // At 200 px for the whole range, 100 px give 0.5, which reads as 63 of 127. The second row
    // first overshoots by 50 px and then ends 50 px left of the press: 1 - 50/200 = 0.75, read as
    // 95. Distance therefore counts from the press; counted from the overshoot it would be 100 px,
    // or 0.5.
    const DragRow rows[] = {
        {"100 px right from 0", 0, 127, 0.0f, kLeft, 0, {{200, 100}}, 63},
        {"50 px left from the top", 0, 127, 1.0f, kLeft, 0, {{150, 100}, {50, 100}}, 95},
        {"vertical moves count for nothing", 0, 127, 0.0f, kLeft, 0, {{100, 0}}, 0},
        // 100 px at 1/1500 a pixel.
        {"Shift drags 7.5 times finer", 0, 127, 0.0f, kLeft, kShift, {{200, 100, kShift}}, 8},
        {"the right button drags finely", 0, 127, 0.0f, kRight, 0, {{200, 100}}, 8},
        // 50 px coarse (0.25), then 50 px fine (+1/30).
        {"Shift pressed midway continues", 0, 127, 0.0f, kLeft, 0, {{150, 100}, {150, 100, kShift}, {200, 100, kShift}},
            36},
        {"Shift released midway continues", 0, 127, 0.0f, kLeft, kShift, {{150, 100, kShift}, {150, 100}, {200, 100}},
            36},
        {"past the end stays at the maximum", 0, 127, 0.9f, kLeft, 0, {{400, 100}}, 127},
    };
    for (const DragRow& row : rows)
        EXPECT_EQ(drag<Slider>(row), row.expected) << row.what;
}

TEST(SliderDrag, FrameStepOtherThanOneIgnoresShift)
{
    // The same drag with Shift gives 8 in the table above; with a frame step of 2 it covers the
    // full coarse distance.
    const DragRow row{"frame step 2", 0, 127, 0.0f, kLeft, kShift, {{200, 100, kShift}}, 63};
    EXPECT_EQ(drag<Slider>(row, [](Slider& s) { s.setFrameStep(2.0f); }), 63);
}

TEST(KnobDrag, DistancesToValues)
{
    const float kZero = 64.0f / 127.0f; // integer value 0 of -64..63
    // The second row goes up 100 px and comes back 50, which leaves 50/200 = 0.25, read as 31. The
    // detent rows start exactly on zero, so the band lies 15 px to either side of the press.
    const DragRow rows[] = {
        {"100 px up from the middle reaches the top", 0, 127, 0.5f, kLeft, 0, {{100, 0}}, 127},
        {"100 px up", 0, 127, 0.0f, kLeft, 0, {{100, 0}, {100, 50}}, 31},
        {"down from the top", 0, 127, 1.0f, kLeft, 0, {{100, 150}}, 95},
        {"horizontal moves count for nothing", 0, 127, 0.0f, kLeft, 0, {{0, 100}}, 0},
        {"Shift drags finely", 0, 127, 0.0f, kLeft, kShift, {{100, 0, kShift}}, 8},
        // Centre detent on -64..63: 15 px each way hold 0, then the band is skipped.
        {"inside the detent band", -64, 63, kZero, kLeft, 0, {{100, 85}}, 0},
        {"on the band's lower edge", -64, 63, kZero, kLeft, 0, {{100, 115}}, 0},
        {"one pixel below the band", -64, 63, kZero, kLeft, 0, {{100, 116}}, -1},
        {"past the band by 40 px", -64, 63, kZero, kLeft, 0, {{100, 45}}, 26},
        {"past the band downwards", -64, 63, kZero, kLeft, 0, {{100, 155}}, -26},
    };
    for (const DragRow& row : rows)
        EXPECT_EQ(drag<AnimKnob>(row), row.expected) << row.what;
}

TEST(KnobDrag, StopsAtZeroWhenDraggedThroughIt)
{
    Bench bench(200, 400);
    ValueLog log;
    auto* knob = bench.add(std::make_unique<AnimKnob>(Rect{0, 0, 200, 400}, &log, nullptr));
    knob->setRange(-64, 63, 0);
    knob->setIntValue(-4);
    bench.down(100, 200);
    std::vector<int32_t> seen;
    // Small steps show the values on the way, where a single long move would show just the end.
    // The knob is 400 px tall here, yet still moves 127/200 = 0.635 values a pixel, so its height
    // does not set the speed.
    for (int y = 198; y >= 160; y -= 2) {
        bench.move(100, y);
        seen.push_back(knob->getIntValue());
    }
    // From -4 at 2 px a step (0.635 values a pixel): the knob snaps to zero at y = 194,
    // holds it down to y = 179 (15 px), and then moves on as if the band were not there.
    const std::vector<int32_t> expected{-3, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12};
    EXPECT_EQ(seen, expected);
}

TEST(KnobDrag, EndlessTurnsWrap)
{
    struct Row {
        int32_t up;
        float expected;
    };
    // Four times slower: 800 px a turn, and the value wraps past 1.
    const Row rows[] = {{400, 0.5f}, {800, 0.0f}, {1000, 0.25f}, {-200, 0.75f}};
    for (const Row& row : rows) {
        Bench bench(200, 200);
        auto* knob = bench.add(std::make_unique<AnimKnob>(Rect{0, 0, 200, 200}, nullptr, nullptr));
        knob->setRange(0, 1000, 0);
        knob->setEndless(true);
        bench.down(100, 100);
        // Up to 900 px above the frame's top edge: the drag has to go on outside the frame.
        bench.move(100, 100 - row.up);
        EXPECT_NEAR(knob->getValue(), row.expected, 0.002f) << row.up;
        bench.up(100, 100 - row.up);
    }
}

TEST(DraggedControls, CtrlOrMiddleClickSetsTheDefaultWithoutCapture)
{
    struct Row {
        uint32_t button;
        uint32_t mods;
        float defaultValue;
        int32_t expected;
    };
    const Row rows[] = {{kLeft, kCtrl, 0.5f, 63}, {kMiddle, 0, 0.5f, 63}, {kLeft, kCtrl, 0.25f, 31}};
    for (const Row& row : rows)
        for (int knob = 0; knob < 2; ++knob) {
            Bench bench;
            ValueLog log;
            // The two branches have unrelated pointer types, so one is cast to the common base to
            // give the conditional a type.
            Control* c = knob ? static_cast<Control*>(bench.add(std::make_unique<AnimKnob>(Rect{0, 0, 50, 50}, &log, nullptr)))
                              : bench.add(std::make_unique<Slider>(Rect{0, 0, 50, 50}, &log, nullptr));
            c->setDefaultValue(row.defaultValue);
            // Starts away from the defaults, so that a click which did nothing would show. The log
            // must end up with one entry, so this call is not reported either.
            c->setValue(1.0f);
            bench.down(10, 10, row.button, row.mods);
            EXPECT_EQ(bench.frame->capturedView(), nullptr);
            // A drag would change the value here; the single expected report shows that the press
            // started none.
            bench.move(10, 0);
            bench.up(10, 0, row.button);
            EXPECT_EQ(log.ints, (std::vector<int32_t>{row.expected})) << knob;
        }
}

TEST(DraggedControls, CursorFollowsTheDrag)
{
    Bench bench;
    bench.add(std::make_unique<Slider>(Rect{0, 0, 50, 50}, nullptr, nullptr));
    bench.add(std::make_unique<AnimKnob>(Rect{100, 0, 150, 50}, nullptr, nullptr));
    // Each cursor shows the direction its control follows, and must be back to standard after the
    // release, before the next control is pressed.
    bench.down(10, 10);
    EXPECT_EQ(bench.port->cursor(), PortCursor::sizeWestEast);
    bench.up(10, 10);
    EXPECT_EQ(bench.port->cursor(), PortCursor::standard);
    bench.down(110, 10);
    EXPECT_EQ(bench.port->cursor(), PortCursor::sizeNorthSouth);
    bench.up(110, 10);
    EXPECT_EQ(bench.port->cursor(), PortCursor::standard);
}

TEST(KnobWheel, StepsAndWrapsWhenEndless)
{
    struct Row {
        bool endless;
        float start;
        float steps;
        float expected;
    };
    // A wheel step is 0.1 of the range. Without wrapping, 0.95 + 0.1 stops at 1; an endless knob
    // goes on to 0.05, and downwards from 0.05 to 0.95.
    const Row rows[] = {
        {false, 0.5f, 1.0f, 0.6f},
        {false, 0.95f, 1.0f, 1.0f},
        {false, 0.05f, -1.0f, 0.0f},
        {true, 0.95f, 1.0f, 0.05f},
        {true, 0.05f, -1.0f, 0.95f},
        {true, 0.5f, 3.0f, 0.8f},
    };
    for (const Row& row : rows) {
        Bench bench;
        auto* knob = bench.add(std::make_unique<AnimKnob>(Rect{0, 0, 50, 50}, nullptr, nullptr));
        knob->setRange(0, 1000, 0);
        knob->setEndless(row.endless);
        knob->setValue(row.start);
        bench.wheel(10, 10, row.steps);
        EXPECT_NEAR(knob->getValue(), row.expected, 1e-5f) << row.endless << " " << row.start;
    }
}

} // namespace
} // namespace orvan
