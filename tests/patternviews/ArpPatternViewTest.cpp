// The arpeggiator pattern view: mouse cases through a headless frame, note lengths, and
// drawing of hostile pattern bytes.

#include "ViewScene.h"
#include "editor/views/ArpPatternView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace orvan {
namespace {

using test::ViewScene;
using Step = ArpPatternView::Step;

// 16 steps of 20 px; rows of 20 px from y 8 (octaves +2 .. -2), the semitone strip from 108.
constexpr int32_t kWidth = 320, kHeight = 118;
// Five pixels into the cell, clear of its edges: step 3 gives 65, inside 60..79.
int32_t stepX(int32_t step) { return step * 20 + 5; }
// Row 0 is octave +2 and row 2 is octave 0, so a click at rowY(2) = 53 leaves a note's octave at
// 0.
int32_t rowY(int32_t row) { return 8 + row * 20 + 5; }
constexpr int32_t kSemitoneY = 112;

// The order of the members matters: the view takes the listener's address and the scene takes the
// view, and members are initialised from top to bottom.
struct ArpScene {
    test::CountingListener listener;
    ArpPatternView* view = new ArpPatternView(Rect{0, 0, kWidth, kHeight}, &listener, ArpPatternView::Colors{});
    ViewScene scene{kWidth, kHeight, view};

    // Changes one step by reading the whole pattern, replacing four bytes and setting it again, so
    // notes put earlier survive. The step must be 0..15 to stay within the buffer.
    void put(int32_t step, Step s)
    {
        std::vector<uint8_t> bytes(16 * 4);
        view->getPattern(bytes.data());
        std::memcpy(&bytes[size_t(step) * 4], &s, 4);
        view->setPattern(bytes.data());
    }
};

TEST(ArpPatternView, MouseCases)
{
    // Each row gives the notes to start from, a gesture, the step to look at afterwards and the
    // number of listener calls the whole gesture may cause. Lengths are in 1/32 of a step, so 32
    // is one step and 128 is four. A deleted note has length 0 and keeps its other fields, and a
    // click on any step the note covers, even in another row, reaches it.
    const struct Case {
        const char* what;
        std::vector<std::pair<int32_t, Step>> notes;
        void (*gesture)(ViewScene&);
        int32_t step;
        Step expect;
        int changes;
    } cases[] = {
        {"click on an empty middle cell makes a one-step note at octave 0", {},
            [](ViewScene& s) { s.click(stepX(3), rowY(2), ViewScene::L); }, 3, {32, 0, 0, 127}, 1},
        {"click on the same step in the top row moves it to octave +2", {{3, {32, 0, 0, 127}}},
            [](ViewScene& s) { s.click(stepX(3), rowY(0), ViewScene::L); }, 3, {32, 2, 0, 127}, 1},
        {"length drag moves in quarter steps", {{3, {32, 0, 0, 127}}},
            [](ViewScene& s) {
                s.down(stepX(3), rowY(2), ViewScene::L);
                // A quarter step is 8 units, so the raw length 32 + 5 = 37 comes out as 40.
                s.move(stepX(3) + 13, rowY(2)); // 5 units, up to 8
                s.up(stepX(3) + 13, rowY(2), ViewScene::L);
            },
            3, {40, 0, 0, 127}, 2},
        {"length drag with Shift moves in 1/32 steps", {{3, {32, 0, 0, 127}}},
            [](ViewScene& s) {
                s.down(stepX(3), rowY(2), ViewScene::L);
                s.move(stepX(3) + 13, rowY(2), ViewScene::kShift);
                // The release carries no Shift, yet 37 is expected: letting go must not round the
                // length to quarter steps again.
                s.up(stepX(3) + 13, rowY(2), ViewScene::L);
            },
            3, {37, 0, 0, 127}, 2},
        {"length drag stops at the next note", {{3, {32, 0, 0, 127}}, {5, {32, 0, 0, 127}}},
            [](ViewScene& s) {
                s.down(stepX(3), rowY(2), ViewScene::L);
                // The next note starts two steps after this one, so the length ends at (5 - 3) x
                // 32 = 64 however far the mouse goes.
                s.move(stepX(3) + 200, rowY(2));
                s.up(stepX(3) + 200, rowY(2), ViewScene::L);
            },
            3, {64, 0, 0, 127}, 2},
        {"length drag stops at the last visible step", {{14, {32, 0, 0, 127}}},
            [](ViewScene& s) {
                s.down(stepX(14), rowY(2), ViewScene::L);
                // Steps 14 and 15 are the last of the 16, which leaves 2 x 32 = 64 units.
                s.move(stepX(14) + 300, rowY(2));
                s.up(stepX(14) + 300, rowY(2), ViewScene::L);
            },
            14, {64, 0, 0, 127}, 2},
        {"length never exceeds four steps", {{2, {32, 0, 0, 127}}},
            [](ViewScene& s) {
                s.down(stepX(2), rowY(2), ViewScene::L);
                // There are 14 steps free to the right of step 2, so here the limit of 4 x 32 =
                // 128 applies and not the end of the pattern.
                s.move(stepX(2) + 300, rowY(2));
                s.up(stepX(2) + 300, rowY(2), ViewScene::L);
            },
            2, {128, 0, 0, 127}, 2},
        {"secondary click on the third step of a four-step note deletes it", {{2, {128, 0, 0, 127}}},
            [](ViewScene& s) { s.click(stepX(4), rowY(2), ViewScene::R); }, 2, {0, 0, 0, 127}, 1},
        {"Shift-click deletes as well", {{2, {64, 0, 0, 127}}},
            [](ViewScene& s) { s.click(stepX(3), rowY(1), ViewScene::L, ViewScene::kShift); }, 2, {0, 0, 0, 127}, 1},
        {"Ctrl-click on the semitone box resets it", {{6, {32, 0, 7, 127}}},
            [](ViewScene& s) { s.click(stepX(6), kSemitoneY, ViewScene::L, ViewScene::kCtrl); }, 6, {32, 0, 0, 127}, 1},
        {"middle click on the semitone box resets it", {{6, {32, 0, -7, 127}}},
            [](ViewScene& s) { s.click(stepX(6), kSemitoneY, ViewScene::M); }, 6, {32, 0, 0, 127}, 1},
        {"dragging up by the view's height raises the semitone by 5", {{6, {32, 0, 2, 127}}},
            [](ViewScene& s) {
                s.down(stepX(6), kSemitoneY, ViewScene::L);
                // Ends at y 112 - 118 = -6, above the view, so the drag has to go on outside it.
                s.move(stepX(6), kSemitoneY - kHeight);
                s.up(stepX(6), kSemitoneY - kHeight, ViewScene::L);
            },
            6, {32, 0, 7, 127}, 1},
        {"the semitone never goes beyond 11", {{6, {32, 0, 9, 127}}},
            [](ViewScene& s) {
                s.down(stepX(6), kSemitoneY, ViewScene::L);
                // Three view heights would add 15 to the 9; the result is held at 11.
                s.move(stepX(6), kSemitoneY - 3 * kHeight);
                s.up(stepX(6), kSemitoneY - 3 * kHeight, ViewScene::L);
            },
            6, {32, 0, 11, 127}, 1},
        {"Alt-drag sets the velocity from the height", {{6, {32, 0, 0, 127}}},
            [](ViewScene& s) {
                s.down(stepX(6), rowY(2), ViewScene::L, ViewScene::kAlt);
                s.move(stepX(6), 8 + 59, ViewScene::kAlt); // 127 - trunc(59 / 118 x 127) = 64
                // The release comes without Alt, and the velocity set by the move must stay.
                s.up(stepX(6), 8 + 59, ViewScene::L);
            },
            6, {32, 0, 0, 64}, 2},
        {"a click beyond the visible steps does nothing", {},
            [](ViewScene& s) { s.click(kWidth + 10, rowY(2), ViewScene::L); }, 15, {0, 0, 0, 127}, 0},
    };
    // A new scene for each case keeps notes and listener counts from carrying over. The expected
    // counts cover the gesture alone, so the setPattern calls made by put() must not notify the
    // listener.
    for (const Case& c : cases) {
        ArpScene s;
        for (const auto& [step, note] : c.notes)
            s.put(step, note);
        c.gesture(s.scene);
        const Step& got = s.view->step(c.step);
        EXPECT_EQ(got.length, c.expect.length) << c.what;
        EXPECT_EQ(got.octave, c.expect.octave) << c.what;
        EXPECT_EQ(got.semitone, c.expect.semitone) << c.what;
        EXPECT_EQ(got.velocity, c.expect.velocity) << c.what;
        EXPECT_EQ(s.listener.changes, c.changes) << c.what;
        EXPECT_EQ(s.scene.port->cursor(), PortCursor::standard) << c.what; // restored on release
    }
}

// A press at y 3 is above the rows, which start at y 8, and on the loop marker at step 0. The drag
// moves the marker to step 6 with a single notification.
TEST(ArpPatternView, LoopStartDragAndPlayPosition)
{
    ArpScene s;
    s.scene.down(stepX(0), 3, ViewScene::L);
    EXPECT_EQ(s.scene.port->cursor(), PortCursor::sizeWestEast);
    s.scene.move(stepX(6), 3);
    s.scene.up(stepX(6), 3, ViewScene::L);
    EXPECT_EQ(s.view->loopStart(), 6);
    EXPECT_EQ(s.listener.changes, 1);

    s.view->setDirty(false);
    s.view->setPlayPosition(2.5f);
    EXPECT_TRUE(s.view->isDirty());
    // Setting the same position again must leave the view clean, or a stopped player would cause
    // redraws for nothing.
    s.view->setDirty(false);
    s.view->setPlayPosition(2.5f);
    EXPECT_FALSE(s.view->isDirty());
}

TEST(ArpPatternView, DrawsNotesShuffledAndPlaying)
{
    ArpScene s;
    s.put(2, {32, 0, 0, 0}); // velocity 0: no velocity bar over the cells
    s.put(3, {32, 0, 0, 0});
    // Step 3 covers x 60..79. Half a step is 10 px, so its note is drawn from x 70: the pixel at
    // 63 falls in the gap and the one at 75 on the note. Step 2 is even and stays in place.
    s.view->setShuffle(127, 2); // offset 127: odd steps start half a step late
    s.view->setPlayPosition(2.5f);
    s.scene.frame->idle();
    const Color fill = ArpPatternView::Colors{}.fill, play = ArpPatternView::Colors{}.play;
    const Color empty = ArpPatternView::Colors{}.empty;
    EXPECT_EQ(s.scene.pixel(44, rowY(2)), play); // step 2 holds the play position
    EXPECT_EQ(s.scene.pixel(63, rowY(2)), empty); // step 3's first half: the shuffle gap
    EXPECT_EQ(s.scene.pixel(75, rowY(2)), fill);
    EXPECT_EQ(s.scene.pixel(75, rowY(1)), empty); // another row
}

// Apart from the bounds on stepCount(), nothing is compared here: the test passes when drawing and
// mouse handling get through the values without a crash.
TEST(ArpPatternView, HostileBytesAndTinyViewsStayInBounds)
{
    std::vector<uint8_t> hostile(32 * 4, 0xFF);
    for (int32_t steps : {255, 0, -7, 32, 1}) {
        for (const Rect& size : {Rect{0, 0, 20, 20}, Rect{0, 0, 320, 118}, Rect{0, 0, 1, 1}}) {
            test::CountingListener listener;
            auto* view = new ArpPatternView(size, &listener, ArpPatternView::Colors{});
            // Comes before setPattern on purpose: the buffer holds 32 steps, so a length of 1000
            // taken as it is would make setPattern read far beyond its end.
            view->setPatternLength(1000);
            view->setPattern(hostile.data());
            view->setStepCount(steps);
            EXPECT_GE(view->stepCount(), 1);
            EXPECT_LE(view->stepCount(), 32);
            view->setShuffle(255, 0);
            view->setLoopStart(200);
            view->setPlayPosition(1e9f);
            // The scene is at least 2 x 2 even when the view is 1 x 1.
            ViewScene scene(std::max(size.right, 2), std::max(size.bottom, 2), view);
            for (int32_t y : {0, 3, 9, 15, 19, 200})
                for (int32_t x : {0, 5, 19, 300}) {
                    // Some presses lie outside the view, and the moves reach negative y, for
                    // instance 0 - 30.
                    scene.down(x, y, ViewScene::L);
                    scene.move(x + 40, y - 30);
                    scene.up(x + 40, y - 30, ViewScene::L);
                    scene.click(x, y, ViewScene::L, ViewScene::kAlt);
                    scene.click(x, y, ViewScene::R);
                }
            scene.frame->idle();
        }
    }
}

TEST(ArpPatternView, NoteLengthsAndStarts)
{
    ArpPatternView view(Rect{0, 0, 320, 118}, nullptr, ArpPatternView::Colors{});
    std::vector<uint8_t> bytes(16 * 4, 0);
    // 100 / 32 is a little over three steps, and the part step counts as covered.
    bytes[2 * 4] = 100; // step 2: 100 units, covering steps 2..5
    bytes[8 * 4] = 32;
    view.setPattern(bytes.data());
    // A covered step gives the start of its note (4 and 5 give 2), and an empty step gives itself.
    // Step 9 is empty because the note at 8 is exactly one step long.
    const struct {
        int32_t step, start;
    } starts[] = {{0, 0}, {2, 2}, {4, 2}, {5, 2}, {6, 6}, {9, 9}, {8, 8}};
    for (const auto& row : starts)
        EXPECT_EQ(view.noteStartStep(row.step), row.start) << row.step;
    // The smallest of three limits holds, with 1 as the lowest length. From step 6 the note at 8
    // allows 2 x 32 = 64. From step 2 that note would allow 192, so the four-step limit of 128
    // holds. From steps 14 and 15 the end of the pattern allows 64 and 32.
    const struct {
        int32_t step, length, clamped;
    } lengths[] = {{6, 0, 1}, {6, 20, 20}, {6, 90, 64}, {2, 300, 128}, {14, 128, 64}, {15, 40, 32}};
    for (const auto& row : lengths)
        EXPECT_EQ(view.clampNoteLength(row.step, row.length), row.clamped) << row.step << " " << row.length;
}

} // namespace
} // namespace orvan
