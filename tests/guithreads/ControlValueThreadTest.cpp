/*
 * Sets control values from a second thread while the first keeps drawing them through the frame,
 * then checks that the last values arrived and that nothing is left to draw. It runs on a headless
 * window, so no display is needed.
 */
#include "gui/Control.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "platform/window/HeadlessWindowPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvan {
namespace {

using IdleEditor = QuietFrameEditor;

// Draws a bar of its value, so every draw reads the value the other thread writes.
class BarControl : public Control {
public:
    explicit BarControl(const Rect& size) : Control(size, nullptr, nullptr) {}
    void draw(DrawContext& context) override
    {
        const float value = getValue();
        context.setDrawColor(Color{40, 110, 200, 255});
        context.fillRectI(Rect{size_.left, size_.top, size_.left + int32_t(value * float(size_.width())), size_.bottom},
            0.0f, 0);
    }
};

TEST(ControlValueThread, HostThreadSetsValuesWhileTheGuiThreadDraws)
{
    constexpr int kControls = 4;
    constexpr int kRounds = 4000;
    IdleEditor editor;
    Frame frame(Rect{0, 0, 200, 100}, std::make_unique<HeadlessWindowPort>(200, 100), &editor, 1.0f);
    std::vector<Control*> controls;
    for (int i = 0; i < kControls; ++i) {
        controls.push_back(new BarControl(Rect{0, i * 25, 200, i * 25 + 20}));
        controls.back()->setRange(0, 100, 0);
        frame.addView(controls.back());
    }
    frame.idle();

    std::atomic<bool> done{false};
    std::thread host([&] {
        // The remainder runs from 0 to 100, so the values stay within 0 to 1, and a control's
        // value changes on every round.
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kControls; ++i)
                controls[size_t(i)]->setValue(float((round + i) % 101) / 100.0f);
        // With the range of 0 to 100 set above, 75 is kept as 0.75 and must read back as exactly
        // 75.
        for (Control* control : controls)
            control->setIntValue(75);
        done = true;
    });
    while (!done)
        frame.idle();
    host.join();
    // The host's last store may come after the loop's final draw, so one more pass is needed after
    // the join before the frame can be expected to be up to date.
    frame.idle();

    // The last values are whole, and once drawn nothing is left dirty.
    EXPECT_FALSE(frame.needsRedraw());
    for (Control* control : controls)
        EXPECT_EQ(control->getIntValue(), 75);
}

} // namespace
} // namespace orvan
