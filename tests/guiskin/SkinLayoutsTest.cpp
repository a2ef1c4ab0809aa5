/*
 * Tests how SkinLayouts puts the widgets of a loaded skin into a frame and takes them out again.
 * The fixture writes the test skin to disk, loads it with controls from RecordingSource and
 * connects the layouts to a 400 x 300 frame. The tests then switch layouts, show and hide groups
 * and bind a radio group. They judge the result by the number and order of views in the frame and
 * by the state of groups and controls.
 */
#include "SkinFixtures.h"

#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "gui/skin/SkinLayouts.h"
#include "platform/window/HeadlessWindowPort.h"

#include <gtest/gtest.h>

namespace orvan {
namespace {

using test::RecordingSource;
using test::Scratch;

struct LayoutScene : testing::Test {
    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running, so the tests can rely on a loaded
        // skin. The fonts come from that skin, so load has to precede registerFonts.
        ASSERT_TRUE(testskin::write(s / "Test"));
        ASSERT_TRUE(skin.load(true, (s / "Test").c_str(), nullptr, &source));
        skin.registerFonts(*frame->drawContext());
        layouts.setFrame(frame.get(), 1.0f);
        layouts.setParameterCount(8);
    }
    // Takes the frame away from the layouts while frame, skin and layouts all still exist, ahead
    // of the members' destruction.
    void TearDown() override { layouts.setFrame(nullptr, 1.0f); }
    Layout& main() { return *skin.tables().layouts[0]; }
    // The name must be that of a group in the skin, since the result is dereferenced; its case
    // does not matter.
    GroupInstance& group(const char* name) { return *layouts.findGroup(name); }
    int viewIndex(const View* v) const
    {
        for (int i = 0; i < frame->viewCount(); ++i)
            if (frame->viewAt(i) == v)
                return i;
        return -1;
    }
    // Sets the label's own font on the context before measuring, so the expected label edges
    // follow the font in use instead of fixed numbers.
    int measure(const LabelStyle& style, const char* text)
    {
        frame->drawContext()->setFont(fontSlot(style.fontIndex), style.size, style.weight, style.interval, style.width);
        return frame->drawContext()->textWidth(text);
    }

    // Members are destroyed in reverse order: layouts, which is built on skin, goes first and the
    // folder last.
    Scratch s;
    RecordingSource source;
    Skin skin;
    std::unique_ptr<Frame> frame =
        std::make_unique<Frame>(Rect{0, 0, 400, 300}, std::make_unique<HeadlessWindowPort>(400, 300), nullptr, 1.0f);
    SkinLayouts layouts{skin};
};

TEST_F(LayoutScene, SwitchingPlacesTheVisibleGroups)
{
    layouts.switchLayout(0);
    EXPECT_EQ(layouts.currentLayout(), 0);
    // Main.A and Main.Knobs: knob with label, knob; Filter.Osc: slider with label, custom view; Modes: 4 buttons
    EXPECT_EQ(frame->viewCount(), 13);
    for (const char* hidden : {"Hidden.A", "Osc1", "Osc12", "Lists"})
        EXPECT_FALSE(group(hidden).attached) << hidden;

    const Widget& cutoff = *group("main.a").widgets[0];
    Rect r;
    cutoff.control->getViewSize(r);
    EXPECT_EQ(r, (Rect{30, 35, 70, 75}));
    EXPECT_EQ(layouts.controlForParameter(3), cutoff.control.get());
    EXPECT_EQ(viewIndex(cutoff.label.get()), viewIndex(cutoff.control.get()) + 1); // a PRIORITY label on top
    cutoff.label->getViewSize(r);
    const int width = measure(*cutoff.labelStyle, "CUTOFF");
    EXPECT_GT(width, 0);
    EXPECT_EQ(r, (Rect{70 - width, 35, 70, 49})); // right-aligned, a 14-pixel font, no offsets

    const Widget& level = *group("Filter.Osc").widgets[0];
    level.label->getViewSize(r);
    EXPECT_EQ(r.right, 140 + 100);
    // Right-aligned like the first label: the left edge is the right edge, 240, less the text
    // width.
    EXPECT_EQ(r.left, 140 + 100 - measure(*level.labelStyle, "LEVEL"));
    EXPECT_EQ(layouts.controlForParameter(5), level.control.get());

    const Widget& poly = *group("Modes").widgets[0];
    EXPECT_EQ(poly.control->bitmapOffset(), (Point{0, 0}));
    EXPECT_EQ(layouts.findLayer("GLOW"), main().layers[0].get());
    EXPECT_EQ(layouts.groupOfControl(poly.control.get()), &group("Modes"));
}

TEST_F(LayoutScene, GroupsShowAndHideByNameOrExpression)
{
    layouts.switchLayout(0);
    const int before = frame->viewCount();
    // A leading # makes the rest an expression that has to match the whole name: Osc12 stays
    // hidden although it begins with Osc1.
    layouts.showGroup("#Osc[0-9]");
    EXPECT_TRUE(group("Osc1").attached);
    EXPECT_TRUE(group("Osc2").attached);
    EXPECT_FALSE(group("Osc12").attached);
    EXPECT_EQ(frame->viewCount(), before + 2);
    // The group is already shown, so its view is not added a second time; the lower-case name
    // still finds Osc1.
    layouts.showGroup("osc1");
    EXPECT_EQ(frame->viewCount(), before + 2);
    layouts.hideGroup("Osc1");
    EXPECT_FALSE(group("Osc1").visible);
    EXPECT_FALSE(group("Osc1").attached);
    EXPECT_EQ(frame->viewCount(), before + 1);
    layouts.showGroup("#Osc[");  // a broken expression changes nothing
    layouts.hideGroup("NoSuchGroup");
    EXPECT_EQ(frame->viewCount(), before + 1);
}

TEST_F(LayoutScene, RadioGroupsFollowTheirVariable)
{
    layouts.switchLayout(0);
    GroupInstance& modes = group("Modes");
    float value = 0.5f;
    ASSERT_TRUE(layouts.bindGroup("modes", &value, BindType::ranged));
    EXPECT_EQ(modes.selected, modes.widgets[1].get()); // trunc(3.99 x 0.5)
    std::vector<float> shown;
    for (auto& w : modes.widgets)
        shown.push_back(w->control->getValue());
    EXPECT_EQ(shown, (std::vector<float>{0, 1, 0, 0}));

    void* refreshed = nullptr;
    // Clicking the last of four members writes 3 / 3 = 1.0, which the ranged rule turns back into
    // member trunc(3.99 x 1.0) = 3.
    layouts.radioClicked(modes.widgets[3]->control.get(), [&](void* v) { refreshed = v; });
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(modes.widgets[3]->control->getValue(), 1.0f);
    // Member 0 was not clicked, yet it is told to write its variable as well.
    EXPECT_TRUE(test::recorded(modes.widgets[0]->control.get())->written);
    EXPECT_EQ(refreshed, nullptr); // the member itself is bound to nothing

    // An int8 binding holds the member index itself; 7 lies past the four members, so nothing is
    // selected.
    int8_t index = 7;
    ASSERT_TRUE(layouts.bindGroup("Modes", &index, BindType::int8));
    EXPECT_EQ(modes.selected, nullptr);
    layouts.writeRadioToVariable(modes);
    EXPECT_EQ(index, 4); // none selected: the number of members
    // The bound variable is changed from outside here, and selectRadioFromVariable carries the new
    // index over to the group.
    index = 2;
    layouts.selectRadioFromVariable(modes);
    EXPECT_EQ(modes.selected, modes.widgets[2].get());
    EXPECT_FALSE(layouts.bindGroup("NoSuchGroup", &index, BindType::int8));
}

TEST_F(LayoutScene, LayoutsOfAnotherSizeAndAFreedSkin)
{
    layouts.switchLayout(0);
    EXPECT_EQ(layouts.editorWidth(), 400);
    layouts.switchLayout(1);
    EXPECT_EQ(layouts.editorWidth(), 200);
    EXPECT_EQ(layouts.editorHeight(), 150);
    // Only the one view of the new layout is left; those of the first layout were taken out of the
    // frame.
    EXPECT_EQ(frame->viewCount(), 1);
    EXPECT_TRUE(skin.tables().layouts[1]->groups[0]->attached);
    // Parameter 3 belongs to a knob of the first layout, which the lookup no longer finds after
    // the switch.
    EXPECT_EQ(layouts.controlForParameter(3), nullptr);

    // Clears the pending redraw, so the one seen after the next switch has to come from that
    // switch.
    frame->redrawDirty(nullptr);
    EXPECT_FALSE(frame->needsRedraw());
    layouts.switchLayout(1); // the current layout: only repainted
    EXPECT_TRUE(frame->needsRedraw());
    EXPECT_EQ(frame->viewCount(), 1);

    layouts.switchLayout(12); // past the table: the first layout
    EXPECT_EQ(layouts.currentLayout(), 0);
    EXPECT_EQ(layouts.rememberedLayout(), 0);
    EXPECT_EQ(frame->viewCount(), 13);

    // Empties the frame and resets the current layout to -1, but the remembered layout survives.
    // That is how the reloaded skin comes back with the same 13 views.
    layouts.freeSkin();
    EXPECT_EQ(frame->viewCount(), 0);
    EXPECT_EQ(layouts.currentLayout(), -1);
    frame->redrawDirty(nullptr); // no layer of the freed skin is left in the frame
    ASSERT_TRUE(skin.load(true, (s / "Test").c_str(), nullptr, &source));
    layouts.switchLayout(layouts.rememberedLayout());
    EXPECT_EQ(frame->viewCount(), 13);
}

} // namespace
} // namespace orvan
