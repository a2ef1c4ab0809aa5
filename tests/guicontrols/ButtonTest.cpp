/*
 * Checks the button-like controls and the factory that makes controls from type names. Most tests
 * put a control into a small bench, play mouse events or a redraw through its frame, and then
 * compare the values a listener heard, the control's own value or the pixels drawn. Ranges are set
 * before any input, because they decide how many steps or segments a control has. Label and text
 * handling is tested on controls that stand alone, without a bench.
 */
#include "ControlHarness.h"

#include "gui/AnimKnob.h"
#include "gui/Button.h"
#include "gui/ControlFactory.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/Led.h"
#include "gui/NumberEdit.h"
#include "gui/SelectButton.h"
#include "gui/Slider.h"
#include "gui/TextButton.h"
#include "gui/TextEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orvan {
namespace {

using namespace test;

TEST(ControlFactory, MakesTheControlEachTypeNames)
{
    ValueLog log;
    struct Row {
        const char* type;
        bool (*is)(Control*);
    };
    // The names come in mixed case because upper and lower case must not matter. A cast also
    // succeeds for derived classes, so some rows rule out the more special type as well: a
    // multi-button must not be a text button, nor a text edit a number edit.
    const Row rows[] = {
        {"ANIMKNOB", [](Control* c) { return dynamic_cast<AnimKnob*>(c) != nullptr; }},
        {"slider", [](Control* c) { return dynamic_cast<Slider*>(c) != nullptr; }},
        {"TextButton", [](Control* c) {
             auto* t = dynamic_cast<TextButton*>(c);
             return t && !t->isMomentary();
         }},
        {"MULTIBUTTON", [](Control* c) {
             auto* b = dynamic_cast<Button*>(c);
             return b && !b->isMomentary() && !dynamic_cast<TextButton*>(c);
         }},
        {"CONFIRMBUTTON", [](Control* c) {
             auto* b = dynamic_cast<Button*>(c);
             return b && b->isMomentary();
         }},
        {"LED", [](Control* c) { return dynamic_cast<Led*>(c) && !c->isMouseEnabled() && c->isDisabled(); }},
        {"SELECTBUTTON", [](Control* c) { return dynamic_cast<SelectButton*>(c) != nullptr; }},
        {"TEXTEDIT", [](Control* c) {
             auto* t = dynamic_cast<TextEdit*>(c);
             return t && !dynamic_cast<NumberEdit*>(c) && t->flags() == LabelFlag::doubleClickEdit;
         }},
        {"LISTDISPLAY", [](Control* c) { return dynamic_cast<ListDisplay*>(c) != nullptr; }},
        {"DROPLIST", [](Control* c) {
             auto* d = dynamic_cast<DropList*>(c);
             return d && d->flags() == LabelFlag::checkMarks && d->itemCount() == 0;
         }},
        {"CONTEXTLIST", [](Control* c) {
             auto* d = dynamic_cast<DropList*>(c);
             return d && d->flags() == LabelFlag::contextLook;
         }},
        {"numberedit", [](Control* c) {
             auto* n = dynamic_cast<NumberEdit*>(c);
             return n && n->flags() == (LabelFlag::doubleClickEdit | LabelFlag::anyCharacter);
         }},
    };
    for (const Row& row : rows) {
        std::unique_ptr<Control> c = createStandardControl(row.type, &log);
        ASSERT_TRUE(c) << row.type;
        EXPECT_TRUE(row.is(c.get())) << row.type;
        EXPECT_EQ(c->listener(), &log);
        // The factory leaves bitmap and size unset; a new control is empty until someone fills
        // these in.
        EXPECT_EQ(c->getBitmap(), nullptr);
        EXPECT_EQ(c->viewSize(), (Rect{0, 0, 0, 0}));
    }
    // "SLIDERX" makes sure the whole name is compared, not just its beginning.
    for (const char* unknown : {"", "KNOB", "CUSTOM_SPINNER", "SLIDERX"})
        EXPECT_FALSE(createStandardControl(unknown, &log)) << unknown;
    EXPECT_FALSE(createStandardControl(nullptr, &log));
}

// A click steps through the bitmap's frames; without a bitmap, or with two frames, it
// toggles; a one-frame button reports every click; other buttons change nothing.
TEST(ButtonClicks, StepThroughTheFrames)
{
    struct Row {
        int32_t frames; // 0: no bitmap
        uint32_t button;
        uint32_t mods;
        std::vector<float> heard;
    };
    // Four frames give the range 0 to 3, so each click adds a third, and the click after 1.0 wraps
    // to 0. With one frame the value stays at 1.0 but is still reported each time. An empty list
    // means the listener must hear nothing at all.
    const Row rows[] = {
        {4, kLeft, 0, {1 / 3.0f, 2 / 3.0f, 1.0f, 0.0f, 1 / 3.0f}},
        {2, kLeft, 0, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
        {0, kLeft, 0, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
        {1, kLeft, 0, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {4, kLeft, kShift, {1 / 3.0f, 2 / 3.0f, 1.0f, 0.0f, 1 / 3.0f}},
        {4, kRight, 0, {}},
        {4, kMiddle, 0, {}},
    };
    for (const Row& row : rows) {
        Bench bench;
        ValueLog log;
        std::unique_ptr<Bitmap> sprite;
        if (row.frames)
            sprite = spriteGrid(row.frames, 1, 10, 10, {});
        auto* b = bench.add(std::make_unique<Button>(Rect{10, 10, 20, 20}, &log, sprite.get(), false));
        // With no frame or a single one the maximum is 1, which avoids an empty range or a
        // negative maximum.
        b->setRange(0, row.frames > 1 ? row.frames - 1 : 1, 0);
        for (int i = 0; i < 5; ++i)
            bench.click(15, 15, row.button, row.mods);
        // Has to stop the test on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(log.values.size(), row.heard.size()) << row.frames;
        for (size_t i = 0; i < row.heard.size(); ++i)
            EXPECT_FLOAT_EQ(log.values[i], row.heard[i]) << row.frames << " click " << i;
    }
}

TEST(ButtonClicks, MomentaryReportsThePressAndTheReleaseInside)
{
    struct Row {
        const char* path;
        std::vector<Point> moves; // with the button held, then released at the last
        std::vector<float> heard;
        float finalValue;
    };
    // The button spans x from 10 up to but not including 20, so a release at 20 is outside. A
    // release outside puts the value back to 0 without telling the listener, which is why only the
    // 1.0 is heard.
    const Row rows[] = {
        {"released inside", {{15, 15}}, {1.0f, 0.0f}, 0.0f},
        {"dragged out and released outside", {{50, 50}}, {1.0f}, 0.0f},
        {"dragged out and back", {{50, 50}, {12, 18}}, {1.0f, 0.0f}, 0.0f},
        {"released on the right edge", {{20, 15}}, {1.0f}, 0.0f},
    };
    for (const Row& row : rows) {
        Bench bench;
        ValueLog log;
        auto* b = bench.add(std::make_unique<Button>(Rect{10, 10, 20, 20}, &log, nullptr, true));
        b->setRange(0, 1, 0);
        bench.down(15, 15);
        for (Point p : row.moves)
            bench.move(p.x, p.y);
        bench.up(row.moves.back().x, row.moves.back().y);
        EXPECT_EQ(log.values, row.heard) << row.path;
        EXPECT_EQ(b->getValue(), row.finalValue) << row.path;
    }
}

// Unlit lamps show frame 0; the lit one frame 1 with the translucent glow of frame 2
// added on top.
TEST(LedDrawing, LampsAlongTheLongerSide)
{
    const Color unlit{0, 0, 40, 255}, lit{0, 100, 0, 255}, glow{100, 0, 0, 128};
    // Glow red is scaled by its alpha, 100 x 128 / 255 = 50, and added to the lit lamp's 0; green
    // keeps its 100.
    const Color shown{50, 100, 0, 255};
    auto sprite = spriteGrid(1, 3, 20, 20, {unlit, lit, glow});
    struct Row {
        Rect size;
        int32_t maximum;
        float value;
        std::vector<Point> centres;
        std::vector<Color> expected;
    };
    // A range of 0 to 4 means five lamps, each 20 pixels along the longer side. Value 0.5 lights
    // lamp 0.5 x 4 = 2, centred at x = 50. In the upright case, value 1.0 lights the lamp at the
    // bottom.
    const Row rows[] = {
        {{0, 0, 100, 20}, 4, 0.5f, {{10, 10}, {30, 10}, {50, 10}, {70, 10}, {90, 10}},
            {unlit, unlit, shown, unlit, unlit}},
        {{0, 0, 20, 100}, 4, 1.0f, {{10, 10}, {10, 50}, {10, 90}}, {unlit, unlit, shown}},
        {{0, 0, 20, 20}, 1, 1.0f, {{10, 10}}, {shown}},
        {{0, 0, 20, 20}, 1, 0.0f, {{10, 10}}, {unlit}},
    };
    for (const Row& row : rows) {
        Bench bench;
        auto* led = bench.add(std::make_unique<Led>(row.size, nullptr, sprite.get()));
        led->setRange(0, row.maximum, 0);
        led->setValue(row.value);
        bench.frame->redrawDirty(nullptr);
        for (size_t i = 0; i < row.centres.size(); ++i)
            EXPECT_EQ(bench.pixel(row.centres[i].x, row.centres[i].y), row.expected[i])
                << row.size.right << "x" << row.size.bottom << " lamp " << i;
    }
}

TEST(LedValue, KeepsTheValueUnsnappedAndReportsAClickWithoutChange)
{
    Bench bench;
    ValueLog log;
    auto* led = bench.add(std::make_unique<Led>(Rect{0, 0, 20, 20}, &log, nullptr));
    led->setRange(0, 4, 0);
    // With a range of 0 to 4, snapping would move 0.37 to a quarter step. The 1.5 below also shows
    // that values above 1 are not clamped.
    led->setValue(0.37f);
    EXPECT_EQ(led->getValue(), 0.37f);
    led->setValue(1.5f);
    EXPECT_EQ(led->getValue(), 1.5f);
    bench.click(5, 5); // disabled: the frame passes it by
    EXPECT_TRUE(log.values.empty());
    led->setDisabled(false);
    led->setMouseEnabled(true);
    bench.click(5, 5);
    bench.click(5, 5, kRight);
    // Only the left click is reported, and it carries the old value because a click does not
    // change it.
    EXPECT_EQ(log.values, (std::vector<float>{1.5f}));
}

TEST(SelectButtonInput, PicksTheSegmentUnderThePointer)
{
    struct Row {
        int32_t x;
        int32_t segment;
    };
    // Three segments share 90 pixels, 30 each, and x counts from the control's left edge. A
    // boundary belongs to the segment on its right: 29 is still segment 0, 30 is segment 1.
    const Row rows[] = {{0, 0}, {29, 0}, {30, 1}, {45, 1}, {59, 1}, {60, 2}, {89, 2}};
    for (const Row& row : rows) {
        Bench bench;
        ValueLog log;
        auto* s = bench.add(std::make_unique<SelectButton>(Rect{10, 10, 100, 30}, &log, nullptr, true));
        s->setRange(0, 2, 0);
        // Starts on a different segment than the one clicked, so that every row causes a change to
        // report.
        s->setIntValue(row.segment == 0 ? 2 : 0);
        bench.frame->redrawDirty(nullptr);
        bench.click(10 + row.x, 20);
        EXPECT_EQ(s->getIntValue(), row.segment) << row.x;
        EXPECT_EQ(log.ints, (std::vector<int32_t>{row.segment})) << row.x;
    }
}

TEST(SelectButtonInput, DragsAcrossSegmentsOnlyWithDragSelection)
{
    for (bool drag : {true, false}) {
        Bench bench;
        ValueLog log;
        auto* s = bench.add(std::make_unique<SelectButton>(Rect{10, 10, 100, 30}, &log, nullptr, drag));
        s->setRange(0, 2, 0);
        bench.down(15, 20);
        bench.move(50, 20);
        bench.move(95, 20);
        bench.move(200, 20); // past the end: the last segment
        bench.up(200, 20);
        // The press lands on segment 0, which is already selected, so nothing is heard. The moves
        // to 50 and 95 reach segments 1 and 2, and the one to 200 stays on 2 without a second
        // report.
        EXPECT_EQ(log.ints, drag ? (std::vector<int32_t>{1, 2}) : (std::vector<int32_t>{})) << drag;
        bench.click(15, 20, kRight);
        // The right click on segment 0 must not select it.
        EXPECT_EQ(s->getIntValue(), drag ? 2 : 0);
    }
}

TEST(SelectButtonEntries, EightLabelsOfFifteenBytes)
{
    SelectButton s(Rect{0, 0, 90, 20}, nullptr, nullptr, true);
    EXPECT_FALSE(s.setEntries(nullptr));
    // The empty third entry keeps its place, so later labels do not shift. Entry 3 is cut to 15
    // bytes, and "i" and "j" are dropped because only eight labels are kept.
    EXPECT_TRUE(s.setEntries("a|b||0123456789abcdefXYZ|e|f|g|h|i|j"));
    EXPECT_STREQ(s.label(0), "a");
    EXPECT_STREQ(s.label(2), "");
    EXPECT_STREQ(s.label(3), "0123456789abcde");
    EXPECT_STREQ(s.label(7), "h");
    for (int past : {8, 9, 127, -1})
        EXPECT_STREQ(s.label(past), "") << past;
    // A cut never splits a UTF-8 sequence.
    EXPECT_TRUE(s.setEntries("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"));
    // Each letter takes two bytes. Fifteen bytes would cut the eighth letter in half, so seven
    // remain, 14 bytes.
    EXPECT_EQ(std::strlen(s.label(0)), 14u);
}

TEST(SelectButtonDrawing, DrawsEverySegmentOfTheDefaultRange)
{
    Bench bench(256, 20);
    // No range is set here, so the default one applies and 127 is its last value. There are far
    // more segments than labels, and drawing has to cope with those that have none.
    auto* s = bench.add(std::make_unique<SelectButton>(Rect{0, 0, 256, 20}, nullptr, nullptr, true));
    s->setEntries("one|two");
    s->setIntValue(127);
    bench.frame->redrawDirty(nullptr);
    // 128 segments of 2 pixels: only the last is selected (black), the rest white.
    EXPECT_EQ(bench.pixel(255, 10), (Color{0, 0, 0, 255}));
    // x = 252 lies in segment 252 / 2 = 126, just before the selected one.
    EXPECT_EQ(bench.pixel(252, 10), (Color{255, 255, 255, 255}));
}

TEST(TextButtonText, CutsAndMarksDirtyOnlyOnChange)
{
    TextButton t(Rect{0, 0, 60, 20}, nullptr, nullptr);
    t.setText("%s", "Go");
    // Clears the mark left by the first text, so that the next check sees only the effect of
    // setting the same text again.
    t.setDirty(false);
    t.setText("%s", "Go");
    EXPECT_FALSE(t.isDirty());
    t.setText("%d%%", 50);
    EXPECT_STREQ(t.text(), "50%");
    EXPECT_TRUE(t.isDirty());
    const std::string seventy(70, 'x');
    t.setTextLiteral(seventy.c_str());
    // The text holds at most 63 bytes; the rest is cut off.
    EXPECT_EQ(std::string(t.text()), std::string(63, 'x'));
    // Percent signs must come through as they are: read as a format, this text would fetch
    // arguments that were not passed.
    t.setTextLiteral("%s%n");
    EXPECT_STREQ(t.text(), "%s%n");
}

} // namespace
} // namespace orvan
