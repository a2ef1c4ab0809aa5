/*
 * Checks how a skin description becomes tables. The text steps come first on their own (directive
 * expansion, display formats, file names), then whole loads from a folder, a package and an
 * archive in memory, and last the limits of the parser. The load tests share a fixture that writes
 * the sample skin before each test and hands Skin::load a recording source, so the expectations
 * can also look at the attributes a control was given. Most expected numbers come from that sample
 * skin, so a change to it has to be matched here.
 */
#include "SkinFixtures.h"

#include "gui/skin/DisplayFormat.h"
#include "gui/skin/IncludeExpander.h"
#include "gui/skin/SkinFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace orvan {
namespace {

using test::recorded;
using test::RecordingSource;
using test::Scratch;

TEST(SkinIncludes, ExpandAsTheDirectiveSays)
{
    // A directive is replaced where it stands, and shorter text is padded with spaces to the
    // directive's length: #include "common.xml" takes 21 characters and <C/> takes 4, which leaves
    // the 17 spaces expected below. Longer text, such as the 40 x's, goes in whole.
    const std::map<std::string, std::string> files = {
        {"common.xml", "<C/>"},
        {"outer.xml", "<O>#include \"common.xml\"</O>"},
        {"self.xml", "<S>#include \"SELF.xml\"</S>"},
        {"a.xml", "<A>#include \"b.xml\"</A>"},
        {"b.xml", "<B>#include \"a.xml\"</B>"},
        {"long.xml", std::string(40, 'x')},
        {"empty.xml", ""},
        {"tail.xml", "<T/>#if"},
    };
    const IncludeReader read = [&](const char* name, std::string& out) {
        std::string n = name;
        // Each of these names leads to the next number, so the chain has no end of its own and
        // only the nesting limit stops it. The digit test keeps other names that start with d away
        // from std::stoi, which throws when it finds no number.
        if (n.size() > 1 && n[0] == 'd' && isdigit(static_cast<unsigned char>(n[1]))) { // d0 includes d1 ...
            out = "[" + n + "#include \"d" + std::to_string(std::stoi(n.substr(1)) + 1) + "\"]";
            return true;
        }
        auto it = files.find(n);
        if (it == files.end())
            return false;
        out = it->second;
        return true;
    };
    struct Case {
        const char* text;
        std::string expanded;
    } cases[] = {
        {"<R/>", "<R/>"},
        {"<R>#include \"common.xml\"</R>", "<R><C/>" + std::string(17, ' ') + "</R>"},
        {"<R>#INCLUDE \"outer.xml\"</R>", "<R><O><C/>" + std::string(17, ' ') + "</O></R>"},
        {"<R>#include \"long.xml\"</R>", "<R>" + std::string(40, 'x') + "</R>"},
        {"<R>#include \"missing.xml\"|#include \"empty.xml\"</R>", "<R>" + std::string(22, ' ') + "|" + std::string(20, ' ') + "</R>"},
        // the first '#' that is no include ends the expansion
        {"<R>#define x#include \"common.xml\"</R>", "<R>#define x#include \"common.xml\"</R>"},
        {"#include \"tail.xml\"#include \"common.xml\"", "<T/>#if" + std::string(12, ' ') + "#include \"common.xml\""},
        // a file never includes itself, directly or through others
        {"#include \"self.xml\"", "<S>" + std::string(19, ' ') + "</S>"},
        {"#include \"a.xml\"", "<A><B>" + std::string(16, ' ') + "</B></A>"},
        // an unclosed quote stops the expansion with the text as written
        {"<R>#include \"common.xml</R>", "<R>#include \"common.xml</R>"},
        {"<R>#include common.xml</R>", "<R>#include common.xml</R>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandIncludes(c.text, read, "Skin.xml"), c.expanded) << c.text;

    EXPECT_EQ(expandIncludes("#include \"Skin.xml\"", read, "Skin.xml"), std::string(19, ' '));
    // nesting stops at its limit: 16 files deep, the 17th directive blanked
    const std::string nested = expandIncludes("#include \"d0\"", read, "Skin.xml");
    // d0 to d15 are the 16 files let in. The bracket in the search text matches a file's own
    // content, since a directive has a quote before the name.
    EXPECT_NE(nested.find("[d15"), std::string::npos);
    EXPECT_EQ(nested.find("[d16"), std::string::npos);
}

TEST(SkinIncludes, TheExpandedTextStaysWithinItsCap)
{
    // Four copies already pass the cap: if it is 4n characters, each copy has n + 1 and four give
    // 4n + 4. The eight directives ask for about twice the allowed size.
    const std::string big(IncludeLimits::totalSize / 4 + 1, 'b');
    const IncludeReader read = [&](const char*, std::string& out) {
        out = big;
        return true;
    };
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "#include \"f" + std::to_string(i) + "\"";
    EXPECT_LE(expandIncludes(text, read).size(), IncludeLimits::totalSize);
}

TEST(SkinDisplayText, OnlyTheExpectedConversionIsFormatted)
{
    // A format that holds a conversion of another kind, or more than one, comes back as written.
    // Handing it to printf would be undefined behaviour, because the arguments would not match.
    struct Case {
        const char* format;
        DisplayArgument kind;
        const char* shown;
    } cases[] = {
        {"Cutoff %d Hz", DisplayArgument::integer, "Cutoff 42 Hz"},
        {"%+04i", DisplayArgument::integer, "+042"},
        {"%.1f%%", DisplayArgument::real, "0.2%"},
        {"Mode: %s", DisplayArgument::text, "Mode: Mono"},
        {"100%", DisplayArgument::integer, "100%"},
        {"%s", DisplayArgument::integer, "%s"},
        {"%d of %d", DisplayArgument::integer, "%d of %d"},
        {"%n", DisplayArgument::integer, "%n"},
        {"%x", DisplayArgument::integer, "%x"},
        {"%ld", DisplayArgument::integer, "%ld"},
        {"%999d", DisplayArgument::integer, "%999d"},
        {"%d", DisplayArgument::real, "%d"},
        {"no conversion", DisplayArgument::real, "no conversion"},
    };
    // Every case gets the same three values and kind picks one of them. 0.25 is exact in binary,
    // so %.1f meets a tie and rounds to the even digit, giving 0.2 and not 0.3.
    for (const Case& c : cases) {
        char out[64];
        formatDisplay(out, sizeof out, c.format, c.kind, 42, 0.25, "Mono");
        EXPECT_STREQ(out, c.shown) << c.format;
    }
    // Six bytes hold five characters and the terminator, so "123456 Hz" is cut to "12345".
    char small[6];
    formatDisplay(small, sizeof small, "%d Hz", DisplayArgument::integer, 123456, 0, nullptr);
    EXPECT_STREQ(small, "12345");
}

TEST(SkinFileNames, OnlyNamesInsideTheSkin)
{
    // Two dots are refused as a whole path component, not as part of a name, so a..b.png passes
    // while sub/../../x does not.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"knob.png", true},   {"sub/knob.png", true}, {"a..b.png", true},      {"#.*\\.png", false},
        {"../knob.png", false}, {"sub/../../x", false}, {"/etc/passwd", false}, {"sub\\knob.png", false},
        {"..", false},        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeSkinFileName(c.name), c.safe) << c.name;
    // The letter a breaks none of the rules above, so this name is refused for its length alone.
    EXPECT_FALSE(isSafeSkinFileName(std::string(260, 'a').c_str()));
}

// The skin is declared last and so destroyed first, while the source that made its controls still
// exists.
struct TestSkinLoad : testing::Test {
    void SetUp() override { ASSERT_TRUE(testskin::write(s / "Test")); }
    Scratch s;
    RecordingSource source;
    Skin skin;
};

TEST_F(TestSkinLoad, FolderSkinFillsTheTables)
{
    // A good picture is put where refused names would lead. Without it a null bitmap could simply
    // mean that no file was found; with it the null shows that the name itself was turned down.
    const std::string picture = test::readAll(s / "Test/knob.png");
    s.write("Skin.png", picture); // what "../Skin" and "sub\\knob" would reach
    s.write("Test/sub\\knob.png", picture);
    ASSERT_TRUE(skin.load(true, (s / "Test").c_str(), nullptr, &source));
    const SkinTables& t = skin.tables();

    ASSERT_EQ(t.fonts.size(), 2u);
    EXPECT_EQ(t.fonts[0].data.size(), test::readAll(testskin::kFontPath).size());
    EXPECT_EQ(t.fonts[0].color, (Color{20, 30, 40, 255}));
    EXPECT_FLOAT_EQ(t.fonts[1].size, 14.0f);
    EXPECT_EQ(t.fonts[1].color, (Color{0, 0, 0, 255}));

    ASSERT_EQ(t.labelStyles.size(), 3u);
    const LabelStyle& plain = t.labelStyles[0];
    EXPECT_EQ(plain.fontIndex, 0);
    EXPECT_FLOAT_EQ(plain.size, 11.0f);
    EXPECT_EQ(plain.yOffset, 3);
    EXPECT_FLOAT_EQ(plain.yOffsetFraction, 1.0f);
    EXPECT_EQ(plain.align, HAlign::centre);
    EXPECT_EQ(plain.color, (Color{20, 30, 40, 255}));
    EXPECT_EQ(t.labelStyles[1].align, HAlign::right);
    EXPECT_EQ(t.labelStyles[1].textCase, TextCase::upper);
    EXPECT_TRUE(t.labelStyles[1].priority);
    // A style can keep -1 as its font index, so the index must go through fontSlot, which turns -1
    // into slot 0, before it is used on the font table.
    EXPECT_EQ(t.labelStyles[2].fontIndex, -1);
    EXPECT_EQ(fontSlot(t.labelStyles[2].fontIndex), 0);

    // The count includes the four entries whose picture is missing or refused. They keep their
    // slot with a null bitmap, so finding an entry by name does not mean that it has a picture.
    ASSERT_EQ(t.bitmaps.size(), 8u);
    const Bitmap* knob = t.bitmap("knob")->bitmap.get();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->columns(), 16);
    // This compares addresses: the bitmap points at the table's own element, so moving the
    // elements of labelStyles after loading would leave the pointer dangling.
    EXPECT_EQ(t.bitmap("knob")->labelStyle, &t.labelStyles[1]);
    EXPECT_EQ(t.bitmap("back")->bitmap->width(), 200); // FILE names the picture, NAME the slot
    const Bitmap* flat = t.bitmap("flat")->bitmap.get();
    EXPECT_EQ(flat->columns(), 1);
    EXPECT_EQ(flat->rows(), 1);
    EXPECT_FLOAT_EQ(flat->contrast(), 0.5f);
    for (const char* refused : {"missing", "outside", "rooted", "windows"})
        EXPECT_EQ(t.bitmap(refused)->bitmap, nullptr) << refused;

    ASSERT_EQ(t.mouseOvers.size(), 2u);
    EXPECT_EQ(t.mouseOvers[0].translateMax, 100);
    EXPECT_EQ(t.mouseOvers[1].type, MouseOverType::table);
    EXPECT_EQ(t.mouseOvers[1].entries, (std::vector<std::string>{"Poly", "Mono", "Legato"}));
    ASSERT_EQ(t.stringLists.size(), 1u);
    EXPECT_EQ(t.stringLists[0].keys, std::vector<std::string>{"ERR_GENERAL_H"});

    ASSERT_EQ(t.layouts.size(), 3u);
    const Layout& main = *t.layouts[0];
    EXPECT_EQ(main.width, 400);
    EXPECT_EQ(t.layouts[2]->width, 700);
    EXPECT_EQ(t.layouts[2]->height, 500);
    ASSERT_EQ(main.layers.size(), 1u);
    Rect glow;
    main.layers[0]->layer->getRect(glow);
    EXPECT_EQ(glow, (Rect{5, 0, 205, 100}));
    EXPECT_FLOAT_EQ(main.layers[0]->layer->opacity(), 0.5f);
    EXPECT_EQ(main.layers[0]->layer->blendMode(), 12);

    // Groups are picked by position in this test: 0 is Main.A, 2 Hidden.A, 4 Filter.Osc, 8 Modes
    // and 9 Lists. A group added to the sample layout ahead of these shifts the indices.
    std::vector<std::string> names;
    for (auto& g : main.groups)
        names.push_back(g->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Main.A", "Main.Knobs", "Hidden.A", "Hidden.Knobs", "Filter.Osc", "Osc1",
                                               "Osc2", "Osc12", "Modes", "Lists"}));
    const GroupInstance& a = *main.groups[0];
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 5);
    EXPECT_FALSE(main.groups[2]->visible);
    EXPECT_EQ(a.defaultLabelStyle, &t.labelStyles[0]);

    const Widget& cutoff = *a.widgets[0];
    EXPECT_EQ(cutoff.fullName, "Main.A.cutoff");
    EXPECT_EQ(cutoff.tag, 3);
    EXPECT_EQ(cutoff.width, 40); // one sprite frame of 640 / 16
    EXPECT_EQ(cutoff.height, 40);
    EXPECT_EQ(cutoff.labelText, "CUTOFF");           // the bitmap's style upper-cases it
    EXPECT_EQ(cutoff.labelStyle, &t.labelStyles[1]);
    EXPECT_FALSE(cutoff.label->isMouseEnabled());
    EXPECT_EQ(cutoff.control->getTag(), 3);
    EXPECT_EQ(cutoff.control->edgeCorners(), 5);
    EXPECT_FLOAT_EQ(cutoff.control->edgeRadius(), 4.0f); // from DEFAULTLIST
    EXPECT_STREQ(cutoff.control->fullName(), "Main.A.cutoff");
    EXPECT_STREQ(cutoff.control->typeName(), "ANIMKNOB");
    EXPECT_EQ(cutoff.control->maximum(), 127);
    const Widget& reso = *a.widgets[1];
    EXPECT_EQ(reso.typeName, "ANIMKNOB");
    EXPECT_EQ(reso.control->edgeCorners(), 15);
    EXPECT_EQ(reso.control->minimum(), -64);
    EXPECT_EQ(reso.control->getPrecision(), 1);
    EXPECT_TRUE(reso.control->isDisabled());
    EXPECT_EQ(reso.width, 640);
    // Both widgets stay in the table without a control, the second even without a type name, so
    // code that walks the widgets has to test control for null.
    EXPECT_EQ(a.widgets[2]->control, nullptr);
    EXPECT_EQ(a.widgets[3]->control, nullptr);
    EXPECT_EQ(a.widgets[3]->typeName, "");

    const GroupInstance& filter = *main.groups[4];
    ASSERT_EQ(filter.backgrounds.size(), 1u);
    Rect panel;
    filter.backgrounds[0]->layer->getRect(panel);
    EXPECT_EQ(panel, (Rect{100, 200, 150, 220}));
    const WidgetAttributes& slider = recorded(filter.widgets[0]->control.get())->attributes;
    EXPECT_EQ(filter.widgets[0]->tag, 5);
    EXPECT_TRUE(slider.fillColor.present);
    EXPECT_EQ(slider.fillColor.normal, (Color{200, 100, 50, 200}));
    EXPECT_EQ(slider.fillColor.highlight, (Color{255, 150, 80, 255}));
    EXPECT_TRUE(slider.emptyColor.present); // names no COLOR: opaque black
    EXPECT_EQ(slider.emptyColor.normal, (Color{0, 0, 0, 255}));
    EXPECT_EQ(source.customs, std::vector<std::string>{"Filter.Osc.view:scope"});
    EXPECT_EQ(filter.widgets[1]->typeName, "SCOPE");

    const GroupInstance& modes = *main.groups[8];
    EXPECT_TRUE(modes.mutual);
    const Control& poly = *modes.widgets[0]->control;
    EXPECT_EQ(poly.maximum(), 1); // a text button without TRANSLATE
    EXPECT_EQ(recorded(modes.widgets[0]->control.get())->attributes.text, "Poly");
    EXPECT_EQ(modes.widgets[0]->height, 20);

    const GroupInstance& lists = *main.groups[9];
    const WidgetAttributes& list = recorded(lists.widgets[0]->control.get())->attributes;
    EXPECT_EQ(list.font.index, 1);
    EXPECT_FLOAT_EQ(list.font.size, 14.0f);
    // These colours follow from a fill of 200, 100, 50 with alpha 200. Nine tenths of the alpha
    // gives 180 for details and a fifth gives 40 behind a marked row. Marked text is the inverse,
    // 255 - 200, 255 - 100 and 255 - 50, with the alpha kept.
    EXPECT_EQ(list.detailColor.normal, (Color{200, 100, 50, 180}));
    EXPECT_EQ(list.markedBackColor.highlight, (Color{200, 100, 50, 40}));
    EXPECT_EQ(list.markedColor.normal, (Color{55, 155, 205, 200}));
    EXPECT_EQ(list.scrollBarColor.normal, list.markedColor.normal);
    const WidgetAttributes& edit = recorded(lists.widgets[1]->control.get())->attributes;
    EXPECT_EQ(edit.textFlags, 0x1800u);
    EXPECT_EQ(edit.extension, ".fxp");
    EXPECT_EQ(edit.align, HAlign::left);
    EXPECT_EQ(edit.color.normal, (Color{20, 30, 40, 255}));
    EXPECT_EQ(edit.backColor.normal, (Color{255, 255, 255, 0}));
    const Control& menu = *lists.widgets[2]->control;
    const WidgetAttributes& menuAttributes = recorded(lists.widgets[2]->control.get())->attributes;
    EXPECT_EQ(menuAttributes.entries, (std::vector<std::string>{"Copy", "Paste", ""}));
    EXPECT_EQ(menuAttributes.itemFlags, 0x181u);
    EXPECT_TRUE(menuAttributes.textColor.present); // TEXT_COLOR from DEFAULTLIST
    EXPECT_FALSE(menuAttributes.emptyColor.present); // absent, no DEFAULT: the control keeps its own
    EXPECT_TRUE(menu.isDisabled());
    EXPECT_EQ(lists.widgets[3]->control->maximum(), 1); // one value per sprite frame of 1 x 2
}

TEST_F(TestSkinLoad, QuickLoadReadsOnlyLayoutSizes)
{
    ASSERT_TRUE(skin.load(false, (s / "Test").c_str(), nullptr, &source));
    EXPECT_EQ(skin.tables().fonts.size(), 0u);
    ASSERT_EQ(skin.tables().layouts.size(), 3u);
    EXPECT_EQ(skin.tables().layouts[1]->height, 150);
    // Layouts exist at this level but hold no groups, so code that needs widgets cannot go by the
    // layout count alone.
    EXPECT_TRUE(skin.tables().layouts[0]->groups.empty());
    EXPECT_EQ(skin.level(), Skin::sizesOnly);
    // The null folder gives this call nothing to read, so it succeeds on the strength of the
    // earlier load at the same level.
    EXPECT_TRUE(skin.load(false, nullptr, nullptr, &source)); // loaded already
}

TEST_F(TestSkinLoad, ExpandedDescriptionIsWellFormedForXmllint)
{
    SkinFiles files;
    // The files must be open before the first read. The lambda below uses the same object, so
    // included names are looked up in the same skin folder.
    files.open(s / "Test", "");
    std::string text;
    ASSERT_TRUE(files.read("Skin.xml", text));
    const std::string expanded = expandIncludes(text, [&](const char* n, std::string& o) { return files.read(n, o); });
    EXPECT_NE(expanded.find("<COLORLIST>"), std::string::npos);
    s.write("expanded.xml", expanded);
    // The result is 0 only when the shell ran xmllint and it accepted the file; without the tool
    // the shell reports 127 and the test fails. The single quotes keep a path with spaces in one
    // piece.
    EXPECT_EQ(std::system(("xmllint --noout '" + (s / "expanded.xml") + "'").c_str()), 0);
}

TEST_F(TestSkinLoad, PackagesAndTheBuiltInArchive)
{
    // Both packages come from one sample. Bare gets every file except Skin.xml, so it can load
    // only when the description comes from elsewhere.
    std::map<std::string, std::string> withDescription = testskin::files();
    std::map<std::string, std::string> pictures = withDescription;
    pictures.erase("Skin.xml");
    const std::string full = test::skinPackage(s, "skins/Full.osk", withDescription);
    test::skinPackage(s, "skins/Bare.osk", pictures);
    ASSERT_FALSE(full.empty());

    // The path is given without its extension, which is a separate argument: skins/Full and osk
    // together name skins/Full.osk.
    EXPECT_TRUE(skin.load(true, (s / "skins/Full").c_str(), "osk", &source));
    EXPECT_EQ(skin.tables().fonts.size(), 2u);
    EXPECT_NE(skin.tables().bitmap("knob")->bitmap, nullptr);

    Skin bare;
    EXPECT_FALSE(bare.load(true, (s / "skins/Bare").c_str(), "osk", &source));
    EXPECT_TRUE(bare.tables().layouts.empty());
    EXPECT_EQ(bare.level(), Skin::notLoaded);

    // a package without Skin.xml takes it from the built-in archive, pictures from both
    Skin builtIn;
    // The archive has to be set before the load that falls back on it. The string full is declared
    // ahead of builtIn, so its bytes outlive the skin that was given a pointer to them.
    builtIn.setBuiltInArchive(full.data(), full.size());
    EXPECT_TRUE(builtIn.load(true, (s / "skins/Bare").c_str(), "osk", &source));
    EXPECT_EQ(builtIn.tables().layouts.size(), 3u);
    EXPECT_TRUE(builtIn.load(true, "NoSuchSkin", "osk", &source));

    Skin none;
    EXPECT_FALSE(none.load(true, (s / "nothing").c_str(), "osk", &source));
}

TEST(SkinLimits, TablesStopAtTheirCapacity)
{
    // Twenty of each are offered against a capacity of 16. The styles name F15, the last font that
    // still fits, and take its size of 10 + 15 = 25.
    std::string text = "<VELTANEGUI><FONTLIST>";
    for (int i = 0; i < 20; ++i)
        text += "<FONT NAME=\"F" + std::to_string(i) + "\" SIZE=\"" + std::to_string(10 + i) + "\"/>";
    text += "</FONTLIST><LABELSTYLELIST>";
    for (int i = 0; i < 20; ++i)
        text += "<LABELSTYLE NAME=\"S" + std::to_string(i) + "\" FONT=\"F15\"/>";
    text += "</LABELSTYLELIST><LAYOUTLIST>";
    for (int i = 0; i < 20; ++i)
        text += "<LAYOUT NAME=\"L" + std::to_string(i) + "\" WIDTH=\"99999999999\"/>";
    text += "</LAYOUTLIST></VELTANEGUI>";
    Skin skin;
    RecordingSource source;
    ASSERT_TRUE(skin.parse(text, true, &source));
    const SkinTables& t = skin.tables();
    ASSERT_EQ(t.fonts.size(), 16u);
    EXPECT_EQ(t.fonts[15].name, "F15");
    EXPECT_EQ(t.labelStyles.size(), 16u);
    EXPECT_EQ(t.labelStyles[0].fontIndex, 15);
    EXPECT_FLOAT_EQ(t.labelStyles[0].size, 25.0f);
    EXPECT_EQ(t.layouts.size(), 16u);
    // 99999999999 does not fit in 32 bits, so the width must be limited as it is read, not after a
    // conversion that has already overflowed. The bound is 1048576.
    EXPECT_LE(t.layouts[0]->width, 1 << 20);
    EXPECT_EQ(t.labelStyles[0].fontIndex, t.fontIndex("f15"));

    // Four broken texts fail: a foreign root, a root left open, an end inside an attribute name,
    // and an end inside a character, since E5 opens a three-byte UTF-8 sequence and only two bytes
    // are there.
    EXPECT_FALSE(skin.parse("<OTHERROOT/>", true, &source));
    EXPECT_FALSE(skin.parse("<VELTANEGUI>", true, &source));
    EXPECT_FALSE(skin.parse("<VELTANEGUI><LAYOUTLIST><LAYOUT NAME=\"a\" WID", true, &source));
    EXPECT_FALSE(skin.parse("<VELTANEGUI NAME=\"\xE5\x80", true, &source));
}

} // namespace
} // namespace orvan
