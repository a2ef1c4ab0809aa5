/*
 * Drives a GuiEditor from both ends without a real window: a fake host callback records the edit
 * calls that come out, and a headless port injects the mouse input that goes in. An injected event
 * is taken up by idle and reaches a DragKnob, whose listener call runs through Automation to the
 * effect and from there back to the host callback. The recorded calls share one global list, which
 * the fixture clears before each test. Skins are written to a temporary directory first, then the
 * effect and its editor are built on them, and deleting the effect takes the editor with it.
 */
#include "gui/PngReader.h"
#include "gui/editorbase/GuiEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "tools/testskin/TestSkin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// The defaulted equality compares the float exactly. That suits the begin and end calls, whose
// value is always stored as 0; automated values are compared field by field with a tolerance.
struct HostCall {
    int32_t opcode;
    int32_t index;
    float value;
    bool operator==(const HostCall&) const = default;
};
std::vector<HostCall> hostCalls;

// Answers 0 to every opcode and keeps just the three that make up a parameter edit, so other host
// queries never shift the positions the tests check.
intptr_t host(vst::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    if (opcode == vst::audioMasterBeginEdit || opcode == vst::audioMasterEndEdit || opcode == vst::audioMasterAutomate)
        hostCalls.push_back(HostCall{opcode, index, opcode == vst::audioMasterAutomate ? opt : 0.0f});
    return 0;
}

class Effect : public vst::AudioEffectX {
public:
    Effect() : AudioEffectX(host, 1, 8) {}
    void setParameter(int32_t index, float value) override { parameters[size_t(index)] = value; }
    float parameters[8] = {};
};

// A knob the drag moves up by one value step a pixel; it tells its listener.
class DragKnob : public Control {
public:
    DragKnob() : Control(Rect{}, nullptr, nullptr) {}
    // Remembers the value at the press, so that each move is computed from the start of the drag.
    // Summing single moves would lose a fraction at each one, because setValue snaps to the step
    // below. The result 1 asks for the capture that brings the following moves here.
    int mouseDown(DrawContext&, Point local, uint32_t) override
    {
        start_ = local.y;
        from_ = getValue();
        return 1;
    }
    bool mouseMoved(DrawContext&, Point local, uint32_t) override
    {
        // y grows downwards, so start minus current is positive on the way up. From 60 to 40 this
        // adds 20 * 0.01 = 0.2; on a range of 0..127 that is 25.4 steps, which setValue snaps to
        // 25/127.
        setValue(std::clamp(from_ + float(start_ - local.y) * 0.01f, 0.0f, 1.0f));
        // The listener reads the value back from the control, so it may be called only after
        // setValue.
        if (listener_)
            listener_->valueChanged(this);
        return true;
    }

private:
    int32_t start_ = 0;
    float from_ = 0.0f;
};

// Host automation of every parameter control the user moves.
class Automation : public ControlListener {
public:
    // The control's tag serves as the parameter index. The value sent is the one the control holds
    // after snapping, not the raw drag value.
    void valueChanged(Control* control) override { effect->setParameterAutomated(control->getTag(), control->getValue()); }
    Effect* effect = nullptr;
};

// The position in this table is the parameter index, so "Main.A.cutoff" is parameter 3. The null
// entry ends the list.
const char* const kParameters[] = {"Filter.Osc.level", "x", "y", "Main.A.cutoff", nullptr};

struct EditorScene : testing::Test {
    void SetUp() override
    {
        hostCalls.clear();
        ASSERT_TRUE(testskin::write(root / "Test"));
        ASSERT_TRUE(testskin::write(root / "Wide"));
        std::ifstream in(root / "Wide/Skin.xml");
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        // Both size strings are 24 characters long, which is the count replaced. If the written
        // skin no longer held this size, find would return npos and replace would throw, so the
        // setup cannot pass unnoticed with an unchanged skin.
        xml.replace(xml.find("WIDTH=\"400\" HEIGHT=\"300\""), 24, "WIDTH=\"520\" HEIGHT=\"260\"");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any editor reads it.
        std::ofstream(root / "Wide/Skin.xml") << xml;

        effect = new Effect;
        automation.effect = effect;
        editor = new GuiEditor(effect, &automation, kParameters, (root / "Test").c_str(), nullptr, 0, nullptr);
        editor->setControlFactory([](const char* type) -> Control* {
            return std::string(type) == "SLIDER" || std::string(type) == "ANIMKNOB" || std::string(type) == "TEXTBUTTON"
                       ? new DragKnob
                       : nullptr;
        });
        // The editor receives the port as its owner, while the fixture keeps a plain pointer for
        // injecting events. A later call of the factory replaces that pointer.
        editor->setPortFactory([this](void*, int32_t w, int32_t h) {
            auto p = std::make_unique<HeadlessWindowPort>(w, h);
            port = p.get();
            return p;
        });
    }
    void TearDown() override
    {
        delete effect; // deletes its editor
        fs::remove_all(root);
    }
    // The window has to exist before a layout is put into it; the idle at the end then lets the
    // frame do its first paint.
    void openEditor()
    {
        editor->open(nullptr);
        editor->switchLayout(0);
        editor->setOpenFlag(true);
        editor->idle();
    }
    // The caller passes the buttons held after the event: left for a press or a drag, 0 for the
    // release. Each event is 10 ms later than the one before.
    void mouse(PortEvent::Kind kind, int32_t x, int32_t y, uint32_t held)
    {
        PortEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = PortState::left;
        e.state = held;
        e.time = time += 10;
        port->inject(e);
        editor->idle();
    }

    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the path, so TearDown has to empty it.
    fs::path root = fs::temp_directory_path() / ("orvan-guieditor-" + std::to_string(::getpid()));
    Effect* effect = nullptr;
    Automation automation;
    GuiEditor* editor = nullptr;
    HeadlessWindowPort* port = nullptr;
    uint32_t time = 1000;
};

TEST_F(EditorScene, ADragOnAParameterKnobEditsTheHostParameter)
{
    vst::ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect->right, 400); // known from the quick load before the window opens
    EXPECT_EQ(rect->bottom, 300);
    EXPECT_TRUE(effect->getAeffect()->flags & vst::effFlagsHasEditor);
    openEditor();
    ASSERT_NE(port, nullptr);
    // The name is spelled in another case than in the table: the lookup ignores case.
    Control* cutoff = editor->findControl("main.a.CUTOFF");
    ASSERT_NE(cutoff, nullptr);
    EXPECT_EQ(editor->layouts().controlForParameter(3), cutoff);

    // the knob of Main.A.cutoff lies at 30,35 .. 70,75
    mouse(PortEvent::Kind::buttonDown, 50, 60, PortState::left);
    mouse(PortEvent::Kind::mouseMove, 50, 40, PortState::left);
    mouse(PortEvent::Kind::buttonUp, 50, 40, 0);
    ASSERT_GE(hostCalls.size(), 3u);
    EXPECT_EQ(hostCalls.front(), (HostCall{vst::audioMasterBeginEdit, 3, 0.0f}));
    EXPECT_EQ(hostCalls[1].opcode, vst::audioMasterAutomate);
    EXPECT_NEAR(hostCalls[1].value, 25.0f / 127.0f, 1e-5f); // 20 pixels up, on the steps of 0..127
    EXPECT_EQ(hostCalls.back(), (HostCall{vst::audioMasterEndEdit, 3, 0.0f}));
    EXPECT_NEAR(effect->parameters[3], 25.0f / 127.0f, 1e-5f);

    // a control that is no parameter edits with -1
    hostCalls.clear();
    // A press and release without a move: the knob never calls its listener, so only the begin and
    // the end reach the host.
    mouse(PortEvent::Kind::buttonDown, 305, 10, PortState::left);
    mouse(PortEvent::Kind::buttonUp, 305, 10, 0);
    EXPECT_EQ(hostCalls.front(), (HostCall{vst::audioMasterBeginEdit, -1, 0.0f}));
    EXPECT_EQ(hostCalls.back(), (HostCall{vst::audioMasterEndEdit, -1, 0.0f}));

    // the host's change re-reads the bound variable; the paint waits for idle
    float level = 0.75f;
    Control* slider = editor->findControl("Filter.Osc.level");
    ASSERT_TRUE(editor->bindControl("Filter.Osc.level", &level, BindType::ranged | 0));
    // A range of 0..1 has only two values, and 0.75 would normally become 1. The float binding
    // keeps the value unsnapped, which is why 0.75 is expected below.
    slider->setRange(0, 1, 0);
    // Drawing clears the dirty mark, so the mark found later can only come from setParameter.
    editor->frame()->redrawDirty(nullptr);
    editor->setParameter(0, 0.75f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.75f);
    EXPECT_TRUE(slider->isDirty());
    // No parameter has this index; the call has to return without touching a control.
    editor->setParameter(99, 1.0f);
    EXPECT_STREQ(editor->translate("ERR_GENERAL_H"), "Error");
}

TEST_F(EditorScene, ScreenshotsOpenCloseAndSkinsOfAnotherSize)
{
    for (int i = 0; i < 20; ++i) {
        openEditor();
        editor->close();
    }
    EXPECT_EQ(editor->frame(), nullptr);
    openEditor();
    const std::string shot = (root / "shot.png").string();
    ASSERT_TRUE(editor->saveScreenshot(shot.c_str()));
    std::ifstream in(shot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string png = bytes.str();
    PngImage image;
    ASSERT_TRUE(readPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image));
    EXPECT_EQ(image.width, 400);
    EXPECT_EQ(image.height, 300);

    ASSERT_TRUE(editor->switchSkinNamed((root / "Wide").c_str()));
    vst::ERect* rect = nullptr;
    editor->getRect(&rect);
    EXPECT_EQ(rect->right, 520);
    EXPECT_EQ(rect->bottom, 260);
    EXPECT_NE(editor->findControl("Main.A.cutoff"), nullptr);
    EXPECT_EQ(editor->layouts().currentLayout(), 0);
    // the frame keeps its window: the shot is what the buffer holds, never past it
    ASSERT_TRUE(editor->saveScreenshot(shot.c_str()));
    editor->idle();
    // A failed switch also drops the old skin's controls, so the lookup below finds nothing, and
    // the idle after it runs on a frame without them.
    EXPECT_FALSE(editor->switchSkinNamed((root / "Missing").c_str()));
    EXPECT_EQ(editor->findControl("Main.A.cutoff"), nullptr);
    editor->idle();
}

TEST_F(EditorScene, ASkinThatDoesNotLoadLeavesAnEmptySquare)
{
    delete editor; // it leaves the effect, which takes the next one
    editor = nullptr;
    // Not stored in the fixture's editor field: the effect holds it and deletes it in TearDown.
    auto* lost = new GuiEditor(effect, nullptr, kParameters, (root / "Missing").c_str(), nullptr, 0, nullptr);
    lost->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    vst::ERect* rect = nullptr;
    lost->getRect(&rect);
    EXPECT_EQ(rect->right, GuiEditor::kClosedSize);
    lost->open(nullptr);
    lost->switchLayout(0);
    lost->getRect(&rect);
    EXPECT_EQ(rect->bottom, GuiEditor::kClosedSize);
    // The frame exists even without a skin, it just has no views. The parameter change below
    // therefore finds no control to update.
    EXPECT_EQ(lost->frame()->viewCount(), 0);
    lost->setParameter(3, 0.5f);
    lost->close();
}

} // namespace
} // namespace orvan
