#include "gui/Control.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "platform/window/HeadlessWindowPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// Keeps the value its last draw showed. With a gate set, each draw waits after reading its
// value until the host thread has stored the next one.
class ShownValueControl : public Control {
public:
    explicit ShownValueControl(const Rect& size) : Control(size, nullptr, nullptr) {}
    void draw(DrawContext& context) override
    {
        const float value = getValue();
        shown.store(value, std::memory_order_relaxed);
        context.setDrawColor(Color{200, 90, 40, 255});
        context.fillRectI(Rect{size_.left, size_.top, size_.left + int32_t(value * float(size_.width())), size_.bottom},
            0.0f, 0);
        if (gate)
            gate();
    }
    std::atomic<float> shown{-1.0f};
    std::function<void()> gate;
};

struct Handshake {
    std::mutex mutex;
    std::condition_variable changed;
    int drawing = 0; // draws that have read their value
    int stored = 0;  // values the host stored in answer
};

TEST(ValueDuringDraw, AValueStoredBetweenTheDrawAndItsEndIsDrawnNext)
{
    constexpr int kRounds = 200;
    QuietFrameEditor editor;
    Frame frame(Rect{0, 0, 120, 30}, std::make_unique<HeadlessWindowPort>(120, 30), &editor, 1.0f);
    auto* control = new ShownValueControl(Rect{0, 0, 120, 30});
    frame.addView(control);
    Handshake hand;
    control->gate = [&] {
        std::unique_lock<std::mutex> lock(hand.mutex);
        const int round = ++hand.drawing;
        hand.changed.notify_all();
        hand.changed.wait(lock, [&] { return hand.stored >= round; });
    };
    std::thread host([&] {
        for (int round = 1; round <= kRounds; ++round) {
            std::unique_lock<std::mutex> lock(hand.mutex);
            hand.changed.wait(lock, [&] { return hand.drawing >= round; });
            control->setValue(round % 2 ? 1.0f : 0.0f); // each store differs from the value drawn
            hand.stored = round;
            hand.changed.notify_all();
        }
    });
    // Every draw is answered by a new value, so every draw leaves the control dirty for the next.
    int cleanAfter = 0;
    for (int round = 1; round <= kRounds && !cleanAfter; ++round) {
        frame.idle();
        if (!control->isDirty())
            cleanAfter = round;
    }
    {
        std::lock_guard<std::mutex> lock(hand.mutex); // lets the host end after a failure too
        hand.drawing = kRounds;
        hand.changed.notify_all();
    }
    host.join();
    EXPECT_EQ(cleanAfter, 0) << "a value stored during draw " << cleanAfter << " counted as drawn";
    control->gate = nullptr;
    frame.idle();
    EXPECT_EQ(control->shown.load(), control->getValue());
    EXPECT_FALSE(frame.needsRedraw());
}

TEST(ValueDuringDraw, AfterFreeRunningStoresEveryControlShowsItsLastValue)
{
    constexpr int kControls = 4;
    constexpr int kRounds = 3000;
    QuietFrameEditor editor;
    Frame frame(Rect{0, 0, 200, 100}, std::make_unique<HeadlessWindowPort>(200, 100), &editor, 1.0f);
    std::vector<ShownValueControl*> controls;
    for (int i = 0; i < kControls; ++i) {
        controls.push_back(new ShownValueControl(Rect{0, i * 25, 200, i * 25 + 20}));
        frame.addView(controls.back());
    }
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kControls; ++i)
                controls[size_t(i)]->setValue(float((round * 7 + i) % 97) / 96.0f);
        done = true;
    });
    while (!done)
        frame.idle();
    host.join();
    frame.idle();
    for (ShownValueControl* control : controls)
        EXPECT_EQ(control->shown.load(), control->getValue());
    EXPECT_FALSE(frame.needsRedraw());
}

} // namespace
} // namespace orvan
