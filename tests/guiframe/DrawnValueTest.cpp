#include "gui/Control.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "platform/window/HeadlessWindowPort.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvan {
namespace {

// Moves its own value on while it draws, as a value stored by another thread in the middle
// of a draw would.
class SelfMovingControl : public Control {
public:
    explicit SelfMovingControl(const Rect& size) : Control(size, nullptr, nullptr) {}
    void draw(DrawContext&) override
    {
        drawn = getValue();
        ++draws;
        if (moveOnDraw)
            setValue(drawn + 0.25f);
    }
    float drawn = -1.0f;
    int draws = 0;
    bool moveOnDraw = false;
};

struct DrawnValue : testing::Test {
    DrawnValue() : frame(Rect{0, 0, 100, 40}, std::make_unique<HeadlessWindowPort>(100, 40), &editor, 1.0f)
    {
        frame.addView(control);
    }
    QuietFrameEditor editor;
    Frame frame;
    SelfMovingControl* control = new SelfMovingControl(Rect{10, 10, 60, 30});
};

// Both ways the frame draws: the first paint of the whole frame, then a single dirty child.
TEST_F(DrawnValue, AValueStoredDuringTheDrawLeavesTheControlDirtyUntilItIsDrawn)
{
    for (const char* path : {"whole frame", "dirty child"}) {
        SCOPED_TRACE(path);
        control->moveOnDraw = true;
        const int before = control->draws;
        frame.idle();
        EXPECT_EQ(control->draws, before + 1);
        EXPECT_NE(control->getValue(), control->drawn);
        EXPECT_TRUE(control->isDirty());
        EXPECT_TRUE(frame.needsRedraw());

        control->moveOnDraw = false;
        frame.idle(); // the value stored last is drawn, and then nothing is left to draw
        EXPECT_EQ(control->drawn, control->getValue());
        EXPECT_FALSE(control->isDirty());
        control->setValue(0.0f);
    }
}

TEST_F(DrawnValue, ADrawnControlStaysCleanAndAMarkedOneIsDrawnOnce)
{
    control->setValue(0.5f);
    frame.idle();
    EXPECT_FALSE(frame.needsRedraw());
    const int draws = control->draws;
    frame.idle();
    EXPECT_EQ(control->draws, draws);
    control->setDirty(true); // marked without a new value
    frame.idle();
    EXPECT_EQ(control->draws, draws + 1);
    EXPECT_FALSE(control->isDirty());
}

} // namespace
} // namespace orvan
