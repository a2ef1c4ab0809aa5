// The trance-gate pattern view, the feature matrix and the busy spinner: mouse cases
// through a headless frame, drawing, and hostile values.

#include "ViewScene.h"
#include "editor/views/BusySpinner.h"
#include "editor/views/FeatureMatrixView.h"
#include "editor/views/GatePatternView.h"
#include "editor/views/PatternGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvan {
namespace {

using test::ViewScene;

// 16 steps of 20 px, two rows of 46 px from y 8 (hit rows: y / 50).
constexpr int32_t kWidth = 320, kHeight = 100;
// Five pixels into the cell, so step 5 gives 105, inside 100..119.
int32_t stepX(int32_t step) { return step * 20 + 5; }

// A gate view in a headless scene, with both masks emptied. The view is declared before the scene
// because the scene's initialiser uses it.
struct GateScene {
    test::CountingListener listener;
    GatePatternView* view;
    ViewScene scene;
    explicit GateScene(int32_t rows = 2)
        : view(new GatePatternView(Rect{0, 0, kWidth, kHeight}, &listener, GatePatternView::Colors{})),
          scene(kWidth, kHeight, view)
    {
        view->setRowCount(rows);
        const uint8_t zero[4] = {};
        // A new view has steps switched on by default; clearing them lets a test read its own
        // painting straight from the masks.
        view->setMasks(zero, zero);
    }
    // Moves one step at a time, so the view gets an event on each step from the first to the last.
    // With from equal to to it is a plain click.
    void drag(int32_t from, int32_t to, int32_t y, uint32_t button)
    {
        scene.down(stepX(from), y, button);
        for (int32_t s = from + 1; s <= to; ++s)
            scene.move(stepX(s), y);
        scene.up(stepX(to), y, button);
    }
};

TEST(GatePatternView, StartsWithTheDefaultMasks)
{
    GatePatternView view(Rect{0, 0, kWidth, kHeight}, nullptr, GatePatternView::Colors{});
    uint8_t a[4], b[4];
    view.getMasks(a, b);
    // 0x75 is 0111 0101 with step 0 in the lowest bit: steps 0, 2, 4, 5 and 6 on, repeated every 8
    // steps.
    const uint8_t expect[4] = {0x75, 0x75, 0x75, 0x75};
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(expect, expect + 4));
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), std::vector<uint8_t>(expect, expect + 4));
}

TEST(GatePatternView, MouseCases)
{
    // Bit n of a mask is step n. Painting steps 1..6 sets 0x02 up to 0x40, together 0x7E. Clearing
    // steps 2..4 takes 0x1C from 0xFF and leaves 0xE3; y 70 puts that drag in the second row, as
    // 70 / 50 = 1. With one row, y 80 still paints the first mask, and the second follows it.
    const struct Case {
        const char* what;
        int32_t rows;
        uint32_t startFirst, startSecond;
        void (*gesture)(GateScene&);
        uint32_t first, second;
        int changes;
    } cases[] = {
        {"a drag paints every step passed on", 2, 0, 0, [](GateScene& g) { g.drag(1, 6, 20, ViewScene::L); }, 0x7E, 0, 6},
        {"a secondary drag clears them", 2, 0xFF, 0xFF, [](GateScene& g) { g.drag(2, 4, 70, ViewScene::R); }, 0xFF, 0xE3, 3},
        {"Shift-click clears", 2, 0xFF, 0, [](GateScene& g) { g.scene.click(stepX(0) + 20, 20, ViewScene::L, ViewScene::kShift); },
            0xFD, 0, 1},
        {"passing steps already painted notifies nobody", 2, 0x0E, 0,
            [](GateScene& g) {
                // Steps 1..3 are the bits of 0x0E, so the moves change nothing.
                g.drag(1, 3, 20, ViewScene::L);
            },
            0x0E, 0, 1}, // the click itself notifies
        {"with one row the first mask is copied", 1, 0, 0, [](GateScene& g) { g.drag(0, 2, 80, ViewScene::L); }, 0x7, 0x7, 3},
        {"the top 8 pixels away from the marker paint the first row", 2, 0, 0,
            [](GateScene& g) { g.scene.click(stepX(5), 3, ViewScene::L); }, 0x20, 0, 1},
        {"a click beyond the view's steps paints nothing", 2, 0, 0, [](GateScene& g) { g.scene.click(kWidth + 30, 20, ViewScene::L); },
            0, 0, 0},
    };
    for (const Case& c : cases) {
        GateScene g(c.rows);
        uint8_t a[4], b[4];
        // Splits the 32-bit value with the lowest byte first, so step 8 is bit 0 of byte 1, the
        // layout in which setMasks takes its bytes.
        for (int i = 0; i < 4; ++i) {
            a[i] = uint8_t(c.startFirst >> (8 * i));
            b[i] = uint8_t(c.startSecond >> (8 * i));
        }
        g.view->setMasks(a, b);
        c.gesture(g);
        EXPECT_EQ(g.view->mask(0), c.first) << c.what;
        EXPECT_EQ(g.view->mask(1), c.second) << c.what;
        EXPECT_EQ(g.listener.changes, c.changes) << c.what;
    }
}

TEST(GatePatternView, MarkerDragMovesTheLoopStart)
{
    GateScene g;
    g.view->setLoopStart(2);
    // Pressed on the marker itself, since the loop start is 2. The same strip paints the first row
    // when pressed elsewhere, so the mask is checked to be still 0 after the drag.
    g.scene.down(stepX(2), 3, ViewScene::L);
    g.scene.move(stepX(9), 3);
    g.scene.up(stepX(9), 3, ViewScene::L);
    EXPECT_EQ(g.view->loopStart(), 9);
    EXPECT_EQ(g.view->mask(0), 0u);
}

TEST(GatePatternView, AShuffledStepAfterAnOffStepShowsTheGap)
{
    GateScene g;
    const uint8_t steps[4] = {0x0A, 0, 0, 0}; // steps 1 and 3 on, 0 and 2 off
    const uint8_t all[4] = {0x03, 0, 0, 0};   // steps 0 and 1 on
    g.view->setMasks(steps, all);
    // Half a step late is 10 px: step 1 covers x 20..39, so in row 0 it is filled from x 30, with
    // 23 in the gap and 35 on the fill. In row 1 step 0 is on, and step 1 joins it without a gap.
    g.view->setShuffle(127, 2);
    g.scene.frame->idle();
    const auto colors = GatePatternView::Colors{};
    EXPECT_EQ(g.scene.pixel(23, 20), colors.empty); // step 1 row 0: after an off step, shifted
    EXPECT_EQ(g.scene.pixel(35, 20), colors.fill);
    EXPECT_EQ(g.scene.pixel(23, 70), colors.fill);  // step 1 row 1: after an on step, unshifted
}

// The drawing and mouse part compares nothing; it passes by getting through without a crash.
TEST(GatePatternView, HostileCountsAndTinyViewsStayInBounds)
{
    for (int32_t steps : {255, 0, -3, 32}) {
        for (const Rect& size : {Rect{0, 0, 20, 20}, Rect{0, 0, 320, 100}, Rect{0, 0, 1, 3}}) {
            auto* view = new GatePatternView(size, nullptr, GatePatternView::Colors{});
            view->setStepCount(steps);
            // The row count gets the same out-of-range values as the step count, though the view
            // has only two masks.
            view->setRowCount(steps);
            view->setShuffle(200, 0);
            view->setLoopStart(-40);
            view->setPlayPosition(-0.5f);
            ViewScene scene(std::max(size.right, 2), std::max(size.bottom, 4), view);
            for (int32_t x : {0, 7, 19, 400})
                for (int32_t y : {0, 2, 9, 19}) {
                    scene.down(x, y, ViewScene::L);
                    // From x 400 the move goes to 1201, far to the right of the widest view.
                    scene.move(x * 3 + 1, y);
                    scene.up(x * 3 + 1, y, ViewScene::L);
                    scene.click(x, y, ViewScene::R);
                }
            scene.frame->idle();
        }
    }
    // Index 2 divides a step by 2, which is the half-step delay of the shuffle test above. Any
    // index without a divisor gives 0, so a caller must check for it before dividing.
    EXPECT_EQ(pattern::swingDivisor(1), 4);
    EXPECT_EQ(pattern::swingDivisor(2), 2);
    for (int32_t index : {0, 3, 255, -1})
        EXPECT_EQ(pattern::swingDivisor(index), 0) << index;
}

TEST(FeatureMatrixView, MouseCases)
{
    // Cells are 22 x 14 px in 7 columns and 4 rows, so the grid ends at 154 x 56, inside the 200 x
    // 70 view. The two outside clicks land on the first pixel beyond it, and their row and column
    // name a neighbouring cell that must stay unselected. The last case clicks the final pixel,
    // 153 x 55.
    const struct {
        const char* what;
        int32_t x, y;
        uint8_t value;   // of the cell under the click, when inside
        int32_t row, column;
        uint8_t selected;
        int changes;
    } cases[] = {
        {"a click toggles the cell", 2 * 22 + 3, 1 * 14 + 3, 1, 1, 2, 1, 1},
        {"column 7 is outside", 154, 3, 1, 0, 6, 0, 0},
        {"row 4 is outside", 3, 56, 1, 3, 0, 0, 0},
        {"a cell of value 0 does not change", 3 * 22 + 1, 2 * 14 + 1, 0, 2, 3, 0, 0},
        {"the last cell", 6 * 22 + 21, 3 * 14 + 13, 1, 3, 6, 1, 1},
    };
    for (const auto& c : cases) {
        test::CountingListener listener;
        auto* view = new FeatureMatrixView(Rect{0, 0, 200, 70}, &listener, Color{255, 255, 255, 255}, Color{0, 0, 0, 255});
        view->setCellAvailable(c.row, c.column, c.value);
        ViewScene scene(200, 70, view);
        view->setDirty(false);
        scene.click(c.x, c.y, ViewScene::R);
        uint8_t selection[28];
        view->getSelection(selection);
        // The selection is stored row by row: row 3, column 6 is 3 x 7 + 6 = 27, the last of 28.
        EXPECT_EQ(selection[c.row * 7 + c.column], c.selected) << c.what;
        EXPECT_EQ(listener.changes, c.changes) << c.what;
    }
}

TEST(FeatureMatrixView, LabelsAndDrawing)
{
    // Column 0 shows the row number counted from 1. In the other columns an unknown value or a
    // column past the last gives an empty string, not a null pointer, which EXPECT_STREQ would
    // tell apart.
    const struct {
        int32_t row, column;
        uint8_t value;
        const char* label;
    } labels[] = {{0, 0, 1, "1"}, {3, 0, 1, "4"}, {0, 1, 1, "prt"}, {0, 2, 1, "arp"}, {0, 3, 1, "cho"}, {1, 4, 11, "cmp"},
        {0, 5, 1, "tg"}, {0, 6, 1, "dly"}, {0, 3, 12, ""}, {0, 4, 255, ""}, {0, 9, 1, ""}};
    for (const auto& row : labels)
        EXPECT_STREQ(FeatureMatrixView::label(row.row, row.column, row.value), row.label);

    auto* view = new FeatureMatrixView(Rect{0, 0, 160, 60}, nullptr, Color{255, 255, 255, 255}, Color{0, 0, 0, 255});
    // Rows count from 0 here, so this hides the second row.
    view->setRowEnabled(1, 0);
    uint8_t selection[28] = {};
    selection[2 * 7 + 0] = 1; // layer 3 off
    view->setSelection(selection);
    for (int32_t c = 0; c < 7; ++c)
        view->setCellAvailable(3, c, 200); // hostile effect values
    view->setCellAvailable(0, 0, 0);       // row 1 without its layer cell: no connector into cell 1
    ViewScene scene(160, 60, view);
    EXPECT_EQ(scene.pixel(2 * 22 + 9, 0 * 14 + 2).r, 255);     // row 1, a plain box
    EXPECT_EQ(scene.pixel(10, 0 * 14 + 6).r, 0);               // no connector from the view's edge
    EXPECT_GT(scene.pixel(42, 0 * 14 + 6).r, 0);               // the connector between cells 1 and 2
    EXPECT_EQ(scene.pixel(2 * 22 + 9, 1 * 14 + 2).r, 0);       // row 2 hidden
    // Row 3 is dimmed to half, 127, and its selected layer cell to half of that again, 63.
    EXPECT_EQ(scene.pixel(0 * 22 + 9, 2 * 14 + 2).r, 255 / 4); // row 3's layer cell, selected
    EXPECT_EQ(scene.pixel(2 * 22 + 9, 2 * 14 + 2).r, 255 / 2); // the rest of row 3 at half alpha
}

// The three slices start a third of a turn apart, and the value turns them all together: 0.25 is a
// quarter turn, pi / 2. Each slice sweeps pi / 3, half of its third, so gaps and slices are
// equally wide.
TEST(BusySpinner, SlicesSpreadOverTheRing)
{
    BusySpinner spinner(Rect{});
    const float third = 2.0f * std::numbers::pi_v<float> / 3.0f;
    const struct {
        float value;
        // A value of 1 must give the same starts as 0: a full turn wraps round and does not add 2
        // pi.
        int32_t n;
        float start;
    } rows[] = {{0.0f, 0, 0.0f}, {0.0f, 1, third}, {0.0f, 2, 2 * third}, {1.0f, 0, 0.0f}, {1.0f, 2, 2 * third},
        {0.25f, 0, std::numbers::pi_v<float> / 2.0f}};
    for (const auto& row : rows) {
        const auto s = spinner.slice(row.value, row.n);
        EXPECT_NEAR(s.start, row.start, 1e-5f) << row.value << " " << row.n;
        EXPECT_NEAR(s.sweep, std::numbers::pi_v<float> / 3.0f, 1e-6f);
    }

    // Without radii nothing shows; with them the first slice lies right of and below the centre.
    for (bool radii : {false, true}) {
        auto* view = new BusySpinner(Rect{0, 0, 40, 40});
        if (!radii)
            view->setRadii(0, 0, 0, 0);
        view->setColor(Color{255, 255, 255, 255});
        ViewScene scene(40, 40, view);
        // The point (15, 3) from the centre lies at about 11 degrees, with y growing downwards,
        // inside the first slice of 0..60 degrees.
        EXPECT_EQ(scene.pixel(20 + 15, 20 + 3).r > 128, radii);
        // The opposite point is at about 191 degrees, in the gap between the second slice, which
        // ends at 180, and the third, which starts at 240.
        EXPECT_EQ(scene.pixel(20 - 15, 20 - 3).r, 0);
    }
}

} // namespace
} // namespace orvan
