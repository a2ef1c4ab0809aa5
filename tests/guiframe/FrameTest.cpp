/*
 * Feeds a Frame with window input through a headless port and checks what comes out: the calls on
 * editor and views in their exact order, and the rectangles shown in the window. Most tests build
 * a Scene, inject events through its Input and then call idle, which dispatches the events and
 * paints. The probes belong to the frame while they are in it; one that a test removes without
 * deletion has to be deleted by the test. Log and presented rectangles start empty, since the
 * Scene does its first paint itself.
 */
#include "FrameProbes.h"

#include "platform/window/HeadlessWindowPort.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orvan {
namespace {

using test::CallLog;
using test::ProbeControl;
using test::RecordingEditor;
using Lines = std::vector<std::string>;

constexpr uint32_t L = PortState::left, R = PortState::right, M = PortState::middle;
constexpr uint32_t kShift = PortState::shift, kCtrl = PortState::ctrl;

// Input as the window gives it: the held buttons follow the presses and releases.
struct Input {
    HeadlessWindowPort& port;
    uint32_t held = 0;
    uint32_t time = 1000;

    // The time changes only when a test sets it, so events otherwise all carry the same one.
    PortEvent event(PortEvent::Kind kind, int32_t x, int32_t y, uint32_t mods)
    {
        PortEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.state = held | mods;
        e.time = time;
        return e;
    }
    void move(int32_t x, int32_t y, uint32_t mods = 0) { port.inject(event(PortEvent::Kind::mouseMove, x, y, mods)); }
    void down(int32_t x, int32_t y, uint32_t button, uint32_t mods = 0)
    {
        // Set before the event is built: a press reports its own button as held, which is why a
        // left click is logged with 0x1.
        held |= button;
        PortEvent e = event(PortEvent::Kind::buttonDown, x, y, mods);
        e.button = button;
        port.inject(e);
    }
    void up(int32_t x, int32_t y, uint32_t button, uint32_t mods = 0)
    {
        // Cleared before the event is built: the release of the last button reports 0.
        held &= ~button;
        PortEvent e = event(PortEvent::Kind::buttonUp, x, y, mods);
        e.button = button;
        port.inject(e);
    }
};

// A 200 x 100 frame with two overlapping probes: a (tag 5) and, above it, b (tag 7).
struct Scene {
    // The order of the members matters. The frame is destroyed before the background, the editor
    // and the log, all of which it or its views can still use while closing, for example to end an
    // open edit.
    CallLog log;
    RecordingEditor editor{log};
    // Not owned here: the frame takes the port over, and the pointer is valid only as long as the
    // frame lives.
    HeadlessWindowPort* port;
    BitmapLayer background{Rect{0, 0, 200, 100}, &test::backgroundPicture(200, 100), nullptr};
    std::unique_ptr<Frame> frame;
    ProbeControl* a;
    ProbeControl* b;
    Input input;

    // The zoom enlarges only the window. At 2 it is 400 x 200 pixels, while the frame and its
    // views keep their coordinates in 200 x 100.
    explicit Scene(float zoom = 1.0f)
        : port(new HeadlessWindowPort(int32_t(200 * zoom), int32_t(100 * zoom))),
          frame(std::make_unique<Frame>(Rect{0, 0, 200, 100}, std::unique_ptr<WindowPort>(port), &editor, zoom)),
          a(new ProbeControl(log, "a", Rect{10, 10, 60, 40})),
          b(new ProbeControl(log, "b", Rect{40, 20, 100, 60}, Color{30, 160, 90, 255})), input{*port}
    {
        a->setTag(5);
        b->setTag(7);
        frame->addBackground(&background);
        frame->addView(a);
        frame->addView(b);
        // The first paint covers the whole frame; it is done and forgotten here, so that a test
        // sees only the rectangles it causes itself.
        frame->idle();
        port->clearPresents();
    }
};

struct Step {
    enum Op { down, up, move } op;
    int32_t x, y;
    // Ignored for moves, where the held buttons come from Input.
    uint32_t button = 0;
    uint32_t mods = 0;
};

struct DispatchCase {
    const char* name;
    // Runs on a fresh scene before any input, to set the flags of the probes or the state of the
    // frame.
    std::function<void(Scene&)> setup;
    std::vector<Step> steps;
    Lines expected;
};

// Each case lists the full log, so an extra call fails it as much as a missing one. Releasing the
// right button ends a gesture even if a view took the press: without a path the letters are null.
// A path gives one letter for each change of direction, so two moves right and one down are RD.
TEST(FrameDispatch, MouseEventsBecomeTheCallsOfTheDispatch)
{
    const auto none = [](Scene&) {};
    // The button values are sums of bits. Shift-click is shift 0x10000 + left 1 + right 2 =
    // 0x10003, ctrl-click is 0x20000 + left 1 + middle 4 = 0x20005. The points are local to the
    // view: 50,30 is 10,10 in b, but 40,20 in a, which gets the click when b does not take it.
    const DispatchCase cases[] = {
        {"shift-click adds the right button", none, {{Step::down, 20, 20, L, kShift}, {Step::up, 20, 20, L, kShift}},
            {"begin 5", "a down 10,10 0x10003", "end 5"}},
        {"ctrl-click adds the middle button", none, {{Step::down, 20, 20, L, kCtrl}, {Step::up, 20, 20, L, kCtrl}},
            {"begin 5", "a down 10,10 0x20005", "end 5"}},
        {"a click on the topmost of two", none, {{Step::down, 50, 30, L}, {Step::up, 50, 30, L}},
            {"begin 7", "b down 10,10 0x1", "end 7"}},
        {"a view not mouse-enabled lets the click through", [](Scene& s) { s.b->setMouseEnabled(false); },
            {{Step::down, 50, 30, L}, {Step::up, 50, 30, L}}, {"begin 5", "a down 40,20 0x1", "end 5"}},
        {"the button mask filters", [](Scene& s) { s.b->setMouseButtons(R); },
            {{Step::down, 50, 30, L}, {Step::up, 50, 30, L}, {Step::down, 50, 30, R}, {Step::up, 50, 30, R}},
            {"begin 5", "a down 40,20 0x1", "end 5", "begin 7", "b down 10,10 0x2", "end 7", "gesture null"}},
        {"outside every view", none, {{Step::down, 150, 80, L}, {Step::up, 150, 80, L}}, {}},
        {"blocked input", [](Scene& s) { s.editor.blocked = true; }, {{Step::down, 20, 20, L}, {Step::up, 20, 20, L}},
            {}},
        {"two buttons keep the drag until the last goes up", [](Scene& s) { s.a->captures = true; },
            {{Step::down, 20, 20, L}, {Step::move, 25, 22}, {Step::down, 25, 22, R}, {Step::up, 25, 22, L},
                {Step::move, 30, 30}, {Step::up, 30, 30, R}},
            {"begin 5", "a down 10,10 0x1", "a moved 15,12 0x1", "a moved 20,20 0x2", "gesture null",
                "a up 20,20 0", "end 5"}},
        {"mouseMoved false ends the drag at once",
            [](Scene& s) {
                // The view refuses the first move, so the frame sends the mouseUp itself, at the
                // place of that move (22 - 10 = 12) and with the button still held. The edit ends
                // there. The next move is plain hovering, hence the enter calls, and the real
                // release finds no captured view.
                s.a->captures = true;
                s.a->keepsDrag = false;
            },
            {{Step::down, 20, 20, L}, {Step::move, 22, 22}, {Step::move, 24, 24}, {Step::up, 24, 24, L}},
            {"begin 5", "a down 10,10 0x1", "a moved 12,12 0x1", "a up 12,12 0x1", "end 5", "a entered",
                "editor enter a"}},
        {"a right-button path is a gesture", none,
            {{Step::down, 150, 80, R}, {Step::move, 160, 80}, {Step::move, 180, 80}, {Step::move, 180, 95},
                {Step::up, 180, 95, R}},
            {"gesture RD"}},
        {"a click ends the open edit first", [](Scene& s) { s.frame->setEditingView(s.a); },
            {{Step::down, 50, 30, L}, {Step::up, 50, 30, L}}, {"a endEditing", "begin 7", "b down 10,10 0x1", "end 7"}},
        {"a requested skin is switched to after the dispatch", [](Scene& s) { s.a->skinOnClick = "Night"; },
            {{Step::down, 20, 20, L}, {Step::up, 20, 20, L}}, {"begin 5", "a down 10,10 0x1", "end 5", "switch Night"}},
        {"the current skin is not switched to again",
            [](Scene& s) {
                // The names differ only in case. They count as the same skin, so no switch line
                // appears.
                s.frame->setCurrentSkin("night");
                s.a->skinOnClick = "NIGHT";
            },
            {{Step::down, 20, 20, L}, {Step::up, 20, 20, L}}, {"begin 5", "a down 10,10 0x1", "end 5"}},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.setup(s);
        for (const Step& step : c.steps) {
            if (step.op == Step::down)
                s.input.down(step.x, step.y, step.button, step.mods);
            else if (step.op == Step::up)
                s.input.up(step.x, step.y, step.button, step.mods);
            else
                s.input.move(step.x, step.y, step.mods);
        }
        // The steps were all injected before this call, so the whole sequence is dispatched in one
        // idle.
        s.frame->idle();
        EXPECT_EQ(s.log.lines, c.expected);
        // Whatever the case did, no view may remain captured once the buttons are up.
        EXPECT_EQ(s.frame->capturedView(), nullptr);
    }
}

// Where the probes overlap, the topmost one gets the hover, and the old view is left before the
// new one is entered. The view is told before the editor each time.
TEST(FrameDispatch, HoverFollowsThePointerOverEnabledViews)
{
    Scene s;
    s.input.move(20, 20);
    s.input.move(50, 30);
    s.input.move(150, 80);
    s.frame->idle();
    EXPECT_EQ(s.log.lines, (Lines{"a entered", "editor enter a", "a exited", "editor exit a", "b entered",
                               "editor enter b", "b exited", "editor exit b"}));

    s.log.lines.clear();
    // A disabled view is passed over, so the same point now belongs to the view beneath it.
    s.b->setDisabled(true);
    s.input.move(50, 30);
    s.frame->idle();
    EXPECT_EQ(s.log.lines, (Lines{"a entered", "editor enter a"}));
}

TEST(FrameDispatch, DoubleClicksComeFromTheEventTimes)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> times;
        Lines expected;
    };
    // The distance is taken in unsigned 32-bit arithmetic, so it survives the wrap: 0x10 -
    // 0xFFFFFFF0 = 0x20, or 32 ms. Time 0 is a valid time for a first click and must not be read
    // as no click yet. A click that completed a pair cannot start one: 1150 is only 50 ms after
    // 1100 and still counts as single.
    const Case cases[] = {
        {"the third click starts a new pair", {1000, 1100, 1150}, {"a double 0", "a double 1", "a double 0"}},
        {"a first click at time 0", {0, 100}, {"a double 0", "a double 1"}},
        {"across 2^31 milliseconds", {0x7FFFFFF0u, 0x80000010u}, {"a double 0", "a double 1"}},
        {"across the clock's wrap", {0xFFFFFFF0u, 0x10u}, {"a double 0", "a double 1"}},
        {"the double-click time itself is too late", {1000, 1400}, {"a double 0", "a double 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.a->doubleClicks = true;
        // Set here so that the table does not depend on the default. 1000 and 1400 are exactly
        // this far apart, and the limit itself no longer counts.
        s.a->setDoubleClickTime(400);
        for (uint32_t t : c.times) {
            s.input.time = t;
            s.input.down(20, 20, L);
            s.input.up(20, 20, L);
        }
        s.frame->idle();
        Lines doubles;
        for (const std::string& line : s.log.lines)
            if (line.find("double") != std::string::npos)
                doubles.push_back(line);
        EXPECT_EQ(doubles, c.expected);
    }
}

TEST(FrameZoom, WindowPixelsMapToFramePixels)
{
    struct Case {
        PortRect window;
        PortRect source;
    };
    // An exposed area is widened to whole frame pixels: left and top round down, right and bottom
    // round up. The window area 3,4,5,6 becomes 1,2,3,3 in the frame, since 5 / 2 = 2.5 rounds up
    // to 3. What is shown covers 2,4,6,6 of the window, a little more than was asked for.
    const Case cases[] = {
        {{1, 1, 3, 3}, {0, 0, 2, 2}},
        {{2, 2, 4, 4}, {1, 1, 2, 2}},
        {{3, 4, 5, 6}, {1, 2, 3, 3}},
        {{0, 0, 400, 200}, {0, 0, 200, 100}},
    };
    Scene s(2.0f);
    for (const Case& c : cases) {
        PortEvent e;
        e.kind = PortEvent::Kind::expose;
        e.area = c.window;
        s.port->clearPresents();
        s.port->inject(e);
        s.frame->idle();
        ASSERT_EQ(s.port->presents().size(), 1u);
        EXPECT_EQ(s.port->presents()[0].source, c.source);
        EXPECT_EQ(s.port->presents()[0].window,
            (PortRect{c.source.left * 2, c.source.top * 2, c.source.right * 2, c.source.bottom * 2}));
    }

    // Every frame pixel shows as a 2 x 2 block; the pointer is divided back.
    const PixelView front = s.frame->drawContext()->frontView();
    const PortImage shown = s.port->image();
    // The odd strides reach even and odd window coordinates alike, so every position within a 2 x
    // 2 block is sampled.
    for (int32_t y = 0; y < 200; y += 7)
        for (int32_t x = 0; x < 400; x += 5)
            ASSERT_EQ(0, std::memcmp(shown.pixels + y * shown.stride + x * 4, front.at(x / 2, y / 2), 4)) << x << "," << y;
    // Halved with the remainder dropped, this is 22,23 in the frame. That lies in a alone, at
    // 12,13 from its corner.
    s.input.down(45, 47, L);
    s.input.up(45, 47, L);
    s.frame->idle();
    EXPECT_EQ(s.log.lines, (Lines{"begin 5", "a down 12,13 0x1", "end 5"}));
}

TEST(FrameRedraw, ManyDirtyRectanglesAreShownAsTheirUnion)
{
    for (int dirty : {1, 32, 33, 40}) {
        SCOPED_TRACE(dirty);
        CallLog log;
        RecordingEditor editor(log);
        auto* port = new HeadlessWindowPort(400, 20);
        Frame frame(Rect{0, 0, 400, 20}, std::unique_ptr<WindowPort>(port), &editor, 1.0f);
        std::vector<ProbeControl*> probes;
        for (int i = 0; i < 40; ++i) {
            // The probes are 6 pixels wide and 10 apart, so no two dirty rectangles touch and each
            // one counts on its own.
            probes.push_back(new ProbeControl(log, "p", Rect{i * 10, 5, i * 10 + 6, 15}));
            frame.addView(probes.back());
        }
        frame.idle();
        port->clearPresents();
        for (int i = 0; i < dirty; ++i)
            probes[size_t(i)]->setValue(0.5f);
        frame.idle();
        std::vector<PortRect> expected;
        // Beyond the limit a single rectangle covers all of them: for 40 dirty probes it reaches
        // from 0 to 39 * 10 + 6 = 396. Up to the limit each probe is shown by itself, in the order
        // the views were added.
        if (dirty > Frame::kMaxDirtyRects)
            expected.push_back(PortRect{0, 5, (dirty - 1) * 10 + 6, 15});
        else
            for (int i = 0; i < dirty; ++i)
                expected.push_back(PortRect{i * 10, 5, i * 10 + 6, 15});
        std::vector<PortRect> shown;
        for (const auto& p : port->presents())
            shown.push_back(p.source);
        EXPECT_EQ(shown, expected);
        EXPECT_FALSE(frame.needsRedraw());
    }
}

TEST(FrameRedraw, AnOpenEditSuspendsDrawingAndHover)
{
    Scene s;
    // While the edit is open, neither the dirty mark of b nor the pointer moving over it has an
    // effect.
    s.frame->setEditingView(s.a);
    s.b->setDirty(true);
    s.input.move(50, 30);
    s.frame->idle();
    EXPECT_TRUE(s.port->presents().empty());
    EXPECT_TRUE(s.log.lines.empty());

    // The edit ends within this call, before any idle. The dirty mark of b was kept, so the next
    // idle paints just its rectangle.
    s.frame->setEditingView(nullptr);
    EXPECT_EQ(s.log.lines, (Lines{"a endEditing"}));
    s.frame->idle();
    ASSERT_EQ(s.port->presents().size(), 1u);
    EXPECT_EQ(s.port->presents()[0].source, (PortRect{40, 20, 100, 60}));
}

TEST(FrameRedraw, NothingIsShownOnceTheWindowIsGone)
{
    Scene s;
    // The frame still has a dirty view, but with no window left idle must not try to show it.
    s.port->destroy();
    s.a->setDirty(true);
    s.frame->idle();
    EXPECT_FALSE(s.frame->isWindowAlive());
    EXPECT_TRUE(s.port->presents().empty());
}

TEST(FrameViews, ADeletedViewLeavesEveryRole)
{
    Scene s;
    s.a->captures = true;
    s.input.down(20, 20, L);
    s.frame->idle();
    // The frame lets go of the view in every role. The edit is ended for the host, but the log has
    // no mouseUp, since the view is already being destroyed.
    delete s.a; // while captured: the host hears the edit end
    EXPECT_EQ(s.log.lines, (Lines{"begin 5", "a down 10,10 0x1", "end 5"}));
    EXPECT_EQ(s.frame->viewCount(), 1);
    EXPECT_EQ(s.frame->capturedView(), nullptr);
    // The rest of the drag must not be sent to the deleted view; no other view lies at this point.
    s.input.move(25, 25);
    s.input.up(25, 25, L);
    s.frame->idle();

    // Hover has to be set up before the edit opens, because an open edit suspends hovering. After
    // that b holds the hover, the edit and the key focus at once.
    s.input.move(80, 50);
    s.frame->idle();
    EXPECT_EQ(s.frame->hoverView(), s.b);
    s.frame->setEditingView(s.b);
    s.frame->setKeyFocus(s.b);
    delete s.b;
    EXPECT_EQ(s.frame->hoverView(), nullptr);
    EXPECT_EQ(s.frame->editingView(), nullptr);
    EXPECT_EQ(s.frame->keyFocus(), nullptr);
    // The port has to give up the keyboard too, not only the frame's own pointer.
    EXPECT_FALSE(s.port->keyFocus());
    EXPECT_EQ(s.frame->viewCount(), 0);
}

TEST(FrameViews, AViewDeletingItselfInItsDragEndsTheCaptureOnce)
{
    Scene s;
    s.a->captures = true;
    // The view is gone when its mouseMoved returns false. The frame must notice this and skip the
    // mouseUp it would otherwise send, yet still end the edit with tag 5, and only once. The later
    // move and release hit nothing.
    s.a->deletesItselfOnMove = true;
    s.input.down(20, 20, L);
    s.input.move(22, 22);
    s.input.move(24, 24);
    s.input.up(24, 24, L);
    s.frame->idle();
    EXPECT_EQ(s.log.lines, (Lines{"begin 5", "a down 10,10 0x1", "a moved 12,12 0x1", "end 5"}));
    EXPECT_EQ(s.frame->viewCount(), 1);
}

TEST(FrameViews, AnOpenEditClosesWithItsFrame)
{
    Scene s;
    s.frame->setEditingView(s.b);
    // Closing the frame ends the open edit while the view still exists. The log can be read
    // afterwards because it belongs to the scene.
    s.frame.reset();
    EXPECT_EQ(s.log.lines, (Lines{"b endEditing"}));
}

// Ending the edit can take the view out of the frame already (a list taking back its rename
// field): the removal that ended it then finds it gone and leaves the other views alone.
TEST(FrameViews, AnEditorThatLeavesAsItsEditEndsIsRemovedOnce)
{
    // Both ways of removing a view end its edit first, and here b takes itself out during that
    // call.
    for (const bool all : {false, true}) {
        Scene s;
        s.b->leavesAsItsEditEnds = true;
        s.frame->setEditingView(s.b);
        if (all)
            EXPECT_TRUE(s.frame->removeAll(false));
        else
            EXPECT_TRUE(s.frame->removeView(s.b, false, false));
        EXPECT_EQ(s.log.lines, (Lines{"b endEditing"})) << all;
        EXPECT_EQ(s.b->parentFrame(), nullptr) << all;
        EXPECT_EQ(s.frame->editingView(), nullptr) << all;
        // With removeView, a must still be there: removing by a position found before the edit
        // ended could take out the wrong view.
        EXPECT_EQ(s.frame->viewCount(), all ? 0 : 1) << all;
        // removeAll(false) hands the views back undeleted, so a has to be deleted here. After
        // removeView it still belongs to the frame.
        if (!all)
            EXPECT_EQ(s.frame->viewAt(0), s.a);
        else
            delete s.a;
        delete s.b;
    }
}

TEST(FrameViews, AddAndRemove)
{
    Scene s;
    EXPECT_FALSE(s.frame->addView(nullptr));
    // A view that is already in the frame is refused, so it cannot be listed twice.
    EXPECT_FALSE(s.frame->addView(s.a));
    // The view is kept alive and its place is repainted within the call: the rectangle is there
    // without an idle. The frame no longer owns the view, which is why the test deletes it at the
    // end.
    EXPECT_TRUE(s.frame->removeView(s.a, false, true));
    EXPECT_EQ(s.a->parentFrame(), nullptr);
    EXPECT_FALSE(s.frame->removeView(s.a, false, false));
    ASSERT_EQ(s.port->presents().size(), 1u); // the place it left is painted again
    EXPECT_EQ(s.port->presents()[0].source, (PortRect{10, 10, 60, 40}));
    EXPECT_EQ(s.frame->viewAt(0), s.b);
    delete s.a;
}

TEST(FrameKeys, KeysComeFromOnePathOnly)
{
    Scene s;
    vst::VstKeyCode key{'x', 0, 0};
    // Keys go to the topmost view first. It takes this one, so a sees the key only in the second
    // call, after b has refused it. The log shows the character code, 120 for x.
    EXPECT_TRUE(s.frame->onKeyDown(key));
    s.b->takesKeys = false;
    EXPECT_TRUE(s.frame->onKeyDown(key));
    EXPECT_EQ(s.log.lines, (Lines{"b key 120 0", "b key 120 0", "a key 120 0"}));

    // A text edit with the focus: the window's keys reach it, the host's are dropped.
    s.log.lines.clear();
    s.frame->setEditingView(s.a);
    s.frame->setKeyFocus(s.a);
    EXPECT_TRUE(s.port->keyFocus());
    // The host's key is answered with true although no view receives it. With the window
    // delivering keys itself, a key coming both ways would otherwise be typed twice.
    EXPECT_TRUE(s.frame->onKeyDown(key));
    PortEvent typed;
    typed.kind = PortEvent::Kind::keyDown;
    typed.key = vst::VstKeyCode{'y', 0, 0};
    s.port->inject(typed);
    s.frame->idle();
    EXPECT_EQ(s.log.lines, (Lines{"a key 121 0"}));

    s.frame->setKeyFocus(nullptr);
    s.port->inject(typed); // the window takes no keys now
    s.frame->idle();
    EXPECT_EQ(s.log.lines, (Lines{"a key 121 0"}));
}

TEST(FrameWheelAndDrop, GoToTheViewUnderThePointInFrameCoordinates)
{
    Scene s;
    PortEvent wheel;
    wheel.kind = PortEvent::Kind::wheel;
    wheel.x = 50;
    wheel.y = 30;
    wheel.wheel = -1.0f;
    // The view is chosen by the point, but the point is handed over in frame coordinates: b gets
    // 50,30 and not 10,10.
    s.port->inject(wheel);
    PortEvent drop;
    drop.kind = PortEvent::Kind::drop;
    drop.x = 20;
    drop.y = 20;
    // Two paths give a count of 2. The text dropped next is a single item, and its count is the
    // length, 5 for hello.
    drop.dropItems = {"/tmp/a.wav", "/tmp/b c.wav"};
    s.port->inject(drop);
    drop.dropKind = PortDropKind::text;
    drop.dropItems = {"hello"};
    s.port->inject(drop);
    s.frame->idle();
    EXPECT_EQ(s.log.lines,
        (Lines{"b wheel 50,30 -1", "a drop 0 2 at 20,20 [/tmp/a.wav] [/tmp/b c.wav]", "a drop 1 5 at 20,20 [hello]"}));
    Point last;
    // Drops move the remembered pointer position too; the last event was one at 20,20.
    s.frame->getMousePosition(last);
    EXPECT_EQ(last, (Point{20, 20}));

    // Not to a disabled view, and not while a view is editing.
    s.log.lines.clear();
    s.b->setDisabled(true);
    s.port->inject(wheel);
    // This idle has to come before the edit opens, so that the first wheel event is dispatched
    // without it. It passes the disabled b and goes to a; the events injected afterwards leave no
    // line.
    s.frame->idle();
    s.frame->setEditingView(s.a);
    s.port->inject(wheel);
    s.port->inject(drop);
    s.frame->idle();
    EXPECT_EQ(s.log.lines, (Lines{"a wheel 50,30 -1"}));
}

} // namespace
} // namespace orvan
