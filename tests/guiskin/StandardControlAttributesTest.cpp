// The standard controls take a widget's skin attributes: colours, fonts, texts, alignment.
#include "SkinFixtures.h"

#include "gui/ControlFactory.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/NumberEdit.h"
#include "gui/SelectButton.h"
#include "gui/Slider.h"
#include "gui/TextButton.h"
#include "gui/TextEdit.h"

#include <gtest/gtest.h>

namespace orvan {
namespace {

using test::Scratch;

// Every colour names a distinct RGBA, with a distinct highlight.
const char* kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<VELTANEGUI>
  <COLORLIST>
    <COLOR NAME="c1" RGBA="10,11,12,255" HILITE="110,111,112,255"/>
    <COLOR NAME="c2" RGBA="20,21,22,200" HILITE="120,121,122,255"/>
    <COLOR NAME="c3" RGBA="30,31,32,255" HILITE="130,131,132,255"/>
    <COLOR NAME="c4" RGBA="40,41,42,255"/>
    <COLOR NAME="ink" RGBA="50,51,52,255"/>
  </COLORLIST>
  <FONTLIST>
    <FONT NAME="DEFAULT" FILE="sans.ttf" SIZE="11" COLOR="ink"/>
    <FONT NAME="Title" FILE="sans.ttf" SIZE="14" WEIGHT="1" INTERVAL="0.5" WIDTH="1.1"/>
  </FONTLIST>
  <LABELSTYLELIST>
    <LABELSTYLE NAME="DEFAULT" FONT="Title" COLOR="c3"/>
  </LABELSTYLELIST>
  <GROUPLIST>
    <GROUP NAME="All">
      <WIDGET NAME="slider" TYPE="SLIDER" WIDTH="40" HEIGHT="10" FILL_COLOR="c1" EMPTY_COLOR="c2" LABEL="Level"/>
      <WIDGET NAME="select" TYPE="SELECTBUTTON" WIDTH="60" HEIGHT="12" ENTRIES="Saw|Square" FONT="Title"
              FILL_COLOR="c1" EMPTY_COLOR="c2" TEXT_COLOR="c3"/>
      <WIDGET NAME="button" TYPE="TEXTBUTTON" WIDTH="40" HEIGHT="12" TEXT="Go" HALIGN="LEFT" FONT="Title"
              EMPTY_COLOR="c1" FILL_COLOR="c2" MARKED_COLOR="c3"/>
      <WIDGET NAME="edit" TYPE="TEXTEDIT" WIDTH="80" HEIGHT="14" TEXT="Init" HALIGN="RIGHT" EXTENSION=".fxp"
              ENABLED="false" COLOR="c1" BACK_COLOR="c2"/>
      <WIDGET NAME="number" TYPE="NUMBEREDIT" WIDTH="30" HEIGHT="14" FONTSIZE="9"/>
      <WIDGET NAME="drop" TYPE="DROPLIST" WIDTH="60" HEIGHT="14" ENTRIES="A|B|C" EMPTY_COLOR="c1" TEXT_COLOR="c2"/>
      <WIDGET NAME="context" TYPE="CONTEXTLIST" ENTRIES="Copy|Paste" CHECKED="single" FIXED_POSITION="true"/>
      <WIDGET NAME="list" TYPE="LISTDISPLAY" WIDTH="100" HEIGHT="60" FONT="Title" FILL_COLOR="c1"
              MARKED_BACK_COLOR="c2" SB_COLOR="c4"/>
    </GROUP>
  </GROUPLIST>
  <LAYOUTLIST>
    <LAYOUT NAME="Main" WIDTH="200" HEIGHT="200"><GROUP NAME="All"/></LAYOUT>
  </LAYOUTLIST>
</VELTANEGUI>
)";

// These repeat the COLORLIST above and must change with it; the h names hold the HILITE values. c4
// and ink have no HILITE, and the checks expect the normal colour of ink to serve as its highlight
// too.
constexpr Color c1{10, 11, 12, 255}, c1h{110, 111, 112, 255};
constexpr Color c2{20, 21, 22, 200}, c2h{120, 121, 122, 255};
constexpr Color c3{30, 31, 32, 255}, c3h{130, 131, 132, 255};
constexpr Color c4{40, 41, 42, 255}, ink{50, 51, 52, 255};

// Makes the real controls in place of recording ones, so the tests can read the fields that
// drawing would use. release() gives up the smart pointer, and the caller has to take ownership of
// the raw one.
class StandardSource : public SkinControlSource {
public:
    Control* createControl(const char* type) override { return createStandardControl(type, nullptr).release(); }
};

// Loads the skin above from a folder of its own before each test. The font file is copied in as
// sans.ttf because that is the name both FONT entries ask for.
struct StandardControlAttributes : testing::Test {
    void SetUp() override
    {
        s.write("Std/Skin.xml", kSkin);
        s.write("Std/sans.ttf", test::readAll(testskin::kFontPath));
        ASSERT_TRUE(skin.load(true, (s / "Std").c_str(), nullptr, &source));
    }
    // Finds a widget by its full name, which is the group's name, a dot and the widget's own name:
    // "slider" is looked up as "All.slider". An unknown name throws, so the test fails with that
    // name instead of going on with a null reference.
    const Widget& widget(const char* name) const
    {
        for (const auto& w : skin.tables().layouts.at(0)->groups.at(0)->widgets)
            if (w->fullName == std::string("All.") + name)
                return *w;
        throw std::runtime_error(name);
    }
    // The cast also checks that the TYPE in the skin made the expected class. A widget without a
    // control gives a null pointer here too and ends in the same exception.
    template <typename T> T& control(const char* name) const
    {
        T* typed = dynamic_cast<T*>(widget(name).control.get());
        if (!typed)
            throw std::runtime_error(name);
        return *typed;
    }
    Scratch s;
    StandardSource source;
    Skin skin;
};

// The text in what is printed on failure, since all pairs are compared on the same two lines and
// the line number would not tell them apart.
void expectPair(const ColorPair& pair, Color normal, Color highlight, const char* what)
{
    EXPECT_EQ(pair.normal, normal) << what;
    EXPECT_EQ(pair.highlight, highlight) << what;
}

TEST_F(StandardControlAttributes, ColourPairsReachTheirControls)
{
    // The same attribute lands in differently named fields: EMPTY_COLOR is the off colour of a
    // text button but the box colour of a drop list. The number field names no colours, so its
    // text takes ink from the DEFAULT font and its box is white with alpha 0.
    const struct {
        const char* what;
        ColorPair pair;
        Color normal, highlight;
    } cases[] = {
        {"slider fill", control<Slider>("slider").fillColor, c1, c1h},
        {"slider empty", control<Slider>("slider").emptyColor, c2, c2h},
        {"select fill", control<SelectButton>("select").fillColor, c1, c1h},
        {"select empty", control<SelectButton>("select").emptyColor, c2, c2h},
        {"select text", control<SelectButton>("select").textColor, c3, c3h},
        {"button off", control<TextButton>("button").offColor, c1, c1h},
        {"button on", control<TextButton>("button").onColor, c2, c2h},
        {"button marked", control<TextButton>("button").markedColor, c3, c3h},
        {"edit text", control<TextEdit>("edit").textColor, c1, c1h},
        {"edit box", control<TextEdit>("edit").boxColor, c2, c2h},
        {"number text (font colour)", control<NumberEdit>("number").textColor, ink, ink},
        {"number box (transparent white)", control<NumberEdit>("number").boxColor, Color{255, 255, 255, 0},
         Color{255, 255, 255, 0}},
        {"drop box", control<DropList>("drop").boxColor, c1, c1h},
        {"drop text", control<DropList>("drop").textColor, c2, c2h},
        {"list selection back", control<ListDisplay>("list").selectionBack, c2, c2h},
    };
    for (const auto& c : cases)
        expectPair(c.pair, c.normal, c.highlight, c.what);

    // The list names only FILL_COLOR, MARKED_BACK_COLOR and SB_COLOR, and the rest is worked out
    // from the fill colour 10, 11, 12, 255. Inverted it gives 245, 244, 243, and nine tenths of
    // alpha 255 is 229.5, cut to 229.
    const ListDisplay& list = control<ListDisplay>("list");
    EXPECT_EQ(list.textColor, c1);
    EXPECT_EQ(list.textHighlight, c1h);
    EXPECT_EQ(list.rowText, c1);
    EXPECT_EQ(list.scrollbarColor, c4);
    EXPECT_EQ(list.selectedText, (Color{245, 244, 243, 255})); // the fill colour inverted
    EXPECT_EQ(list.detailColor, (Color{10, 11, 12, 229}));     // nine tenths of its alpha

    // A caption shows its style's colour on an invisible box.
    const auto* caption = dynamic_cast<const TextButton*>(widget("slider").label.get());
    // The label must be a TextButton for the checks below, and a failed cast gives null, so the
    // test stops here before using it. The caption's c3 comes from the DEFAULT label style, as the
    // slider names no style.
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->onColor.normal, c3);
    EXPECT_EQ(caption->offColor.normal.a, 0);
    EXPECT_STREQ(caption->text(), "Level");
}

TEST_F(StandardControlAttributes, TextsFontsAndFlags)
{
    const TextEdit& edit = control<TextEdit>("edit");
    char text[256];
    // getText fills the caller's buffer and returns the text. The buffer is used again for the
    // suffix on the next line, so each result has to be checked before the following call.
    EXPECT_STREQ(edit.getText(text, sizeof text), "Init");
    EXPECT_STREQ(edit.getSuffix(text), ".fxp");
    EXPECT_EQ(edit.alignment(), 1);
    EXPECT_EQ(edit.flags(), 0x1800u);
    // FONTSIZE on the widget wins over the size of 11 that the DEFAULT font brings.
    EXPECT_FLOAT_EQ(control<NumberEdit>("number").font().size, 9.0f);

    EXPECT_STREQ(control<TextButton>("button").text(), "Go");

    const SelectButton& select = control<SelectButton>("select");
    EXPECT_STREQ(select.label(0), "Saw");
    EXPECT_STREQ(select.label(1), "Square");

    DropList& drop = control<DropList>("drop");
    // Stops the test if the entries were not split into three, because the next line asks for
    // index 2.
    ASSERT_EQ(drop.itemCount(), 3);
    EXPECT_STREQ(drop.getItemText(2, text), "C");
    // No FONT is named for this list, so it gets the DEFAULT font and its size.
    EXPECT_FLOAT_EQ(drop.font().size, 11.0f);
    const DropList& context = control<DropList>("context");
    EXPECT_EQ(context.flags(), 0x180u);
    EXPECT_EQ(context.itemCount(), 2);
}

} // namespace
} // namespace orvan
