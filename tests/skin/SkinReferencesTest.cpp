// The built-in package through the skin loader: every bitmap, font and string the description
// names must be in the tables the loader filled, or the editor would draw nothing in its place.

#include "gui/skin/Skin.h"
#include "gui/skin/SkinTexts.h"
#include "platform/File.h"
#include "platform/Scrambler.h"
#include "plugin/BuiltinSkin.h"
#include "tools/skingen/SkinElements.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cctype>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace orvan {
namespace {

// Skin.xml as the package holds it.
std::string packagedDescription()
{
    // The span only points at the package bytes. The text returned is a copy, so callers need not
    // keep any of this alive.
    const std::span<const uint8_t> package = builtinSkinPackage();
    File file;
    file.setScrambleKey(ScrambleKey::skin);
    // Both failures give an empty string. TinyXML reports an error for an empty document, so the
    // fixture's SetUp stops the tests there.
    if (!file.openMemory(package.data(), int32_t(package.size())))
        return {};
    int32_t size = 0;
    void* xml = file.extract(Skin::kDescription, &size);
    if (!xml)
        return {};
    // The extracted size sets the length, so the text need not end in a null. The copy has to be
    // made before release gives the buffer back.
    std::string text(static_cast<const char*>(xml), size_t(size));
    File::release(xml);
    return text;
}

// Walks depth first in document order: an element, then its children, then its next sibling. A
// null start visits nothing, which also ends the recursion at leaves. The order matters, because
// the gaps found in elements are listed in it.
void forEachElement(const TiXmlElement* e, const std::function<void(const TiXmlElement&)>& visit)
{
    for (; e; e = e->NextSiblingElement()) {
        visit(*e);
        forEachElement(e->FirstChildElement(), visit);
    }
}

// Names compare case-insensitively, as the loader's lookups do.
std::string lower(std::string s)
{
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined
    // behaviour.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names an element in a message by its tag and, if it has one, its NAME: <WIDGET NAME="a">, or
// just <WIDGET>. Attribute returns null for an absent attribute, hence the test before the string
// is built.
std::string where(const TiXmlElement& e)
{
    const char* name = e.Attribute("NAME");
    return std::string("<") + e.Value() + (name ? std::string(" NAME=\"") + name + "\"" : "") + ">";
}

// What a loaded skin lacks of what its description names: bitmaps (in any element, and those
// the editor looks up), fonts (widgets, label styles, font entries without TrueType data) and
// the texts of message keys. One line each; empty when nothing is missing.
std::vector<std::string> missingReferences(const SkinTables& tables, const TiXmlElement* root,
    const std::vector<std::string>& lookedUpBitmaps, const std::vector<std::string>& keys)
{
    // Lines are added in a fixed order: elements, looked-up bitmaps, fonts, label styles, keys.
    // ReportsEachGap compares the whole list, so moving a step here changes what it expects.
    std::vector<std::string> missing;
    // Tells two gaps apart: no entry under that name, and an entry whose image is null or has no
    // width. The parameter hides the function of the same name inside this lambda.
    auto checkBitmap = [&](const std::string& where, const char* name) {
        const SkinBitmap* b = tables.bitmap(name);
        if (!b)
            missing.push_back(where + " names bitmap \"" + name + "\", which the skin lacks");
        else if (!b->bitmap || b->bitmap->width() <= 0)
            missing.push_back(where + " names bitmap \"" + name + "\", which did not load");
    };
    // Looks at attributes, not tags. A BITMAP entry in the bitmap list is therefore not checked
    // for itself, but through an element or looked-up name that refers to it.
    forEachElement(root, [&](const TiXmlElement& e) {
        if (const char* name = e.Attribute("BITMAP"))
            checkBitmap(where(e), name);
        // A negative index means the tables hold no font of that name. Whether a font that is
        // there has usable data is checked further down.
        if (const char* name = e.Attribute("FONT"); name && tables.fontIndex(name) < 0)
            missing.push_back(where(e) + " names font \"" + name + "\", which the skin lacks");
    });
    for (const std::string& name : lookedUpBitmaps)
        checkBitmap("the editor", name.c_str());
    for (const SkinFont& font : tables.fonts) {
        // A TrueType file starts with scaler type 0x00010000.
        const bool trueType = font.data.size() >= 4 && font.data[0] == 0 && font.data[1] == 1;
        if (!trueType)
            missing.push_back("font \"" + font.name + "\" has no TrueType data");
    }
    // A style holds an index rather than a name, so the message can give only the style's own
    // name.
    for (const LabelStyle& style : tables.labelStyles)
        if (!tables.font(style.fontIndex))
            missing.push_back("label style \"" + style.name + "\" names no loaded font");
    // A key that comes back unchanged counts as having no text, so a text spelled exactly like its
    // key would be reported too. The std::string makes this a comparison of contents, not of
    // pointers.
    for (const std::string& key : keys)
        if (std::string(translate(tables, 0, key.c_str())) == key)
            missing.push_back("no text for \"" + key + "\"");
    return missing;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Loads the skin and parses its description once for the whole suite. The tests share both through
// static members and must only read them, since a change would reach the tests that run after.
class LoadedBuiltinSkin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skin = new Skin();
        // The archive has to be handed over before load, which falls back on it.
        skin->setBuiltInArchive(builtinSkinPackage().data(), builtinSkinPackage().size());
        // No package of this name exists, so the loader reads the built-in archive.
        loaded = skin->load(true, "no-such-skin-package", "osk", nullptr);
        document = new TiXmlDocument();
        const std::string text = packagedDescription();
        document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    }
    static void TearDownTestSuite()
    {
        delete document;
        delete skin;
    }
    // Runs before each test, and a failed assertion here skips the test's body. The bodies can
    // therefore use the skin and root() without checking them again.
    void SetUp() override
    {
        ASSERT_TRUE(loaded);
        ASSERT_FALSE(document->Error()) << document->ErrorDesc();
        ASSERT_NE(root(), nullptr);
    }
    static const TiXmlElement* root() { return document->FirstChildElement(Skin::kRoot); }

    static Skin* skin;
    static bool loaded;
    static TiXmlDocument* document;
};

Skin* LoadedBuiltinSkin::skin = nullptr;
bool LoadedBuiltinSkin::loaded = false;
TiXmlDocument* LoadedBuiltinSkin::document = nullptr;

TEST_F(LoadedBuiltinSkin, NothingItNamesIsMissing)
{
    const SkinTables& tables = skin->tables();
    int bitmapReferences = 0;
    forEachElement(root(), [&](const TiXmlElement& e) { bitmapReferences += e.Attribute("BITMAP") != nullptr; });
    // Guards against an empty pass: a description with hardly any references would have nothing
    // missing. The two assertions on fonts and string lists do the same for their loops.
    EXPECT_GT(bitmapReferences, 100);
    ASSERT_FALSE(tables.fonts.empty());
    ASSERT_FALSE(tables.stringLists.empty());
    std::vector<std::string> keys;
    // Before :: only namespaces and types are looked up, so the fixture's member skin does not
    // hide the namespace here.
    for (const skin::StringDef& s : skin::strings())
        keys.push_back(s.key);
    const std::vector<std::string> missing = missingReferences(tables, root(), skin::lookedUpBitmaps(), keys);
    EXPECT_TRUE(missing.empty()) << joined(missing);
    // Stricter than the check for missing texts: the loaded text must equal the one defined for
    // the key, not merely differ from the key.
    for (const skin::StringDef& s : skin::strings())
        EXPECT_STREQ(translate(tables, 0, s.key), s.text);
}

// The check itself: a small skin that names a bitmap it lacks, one whose file is absent, a font
// it lacks, and a key without a text.
TEST(SkinReferences, ReportsEachGap)
{
    // Widget a names a bitmap with no entry, b one that has an entry but no file, and c an
    // undeclared font. DEFAULT is declared, but its file cannot be read.
    const std::string description = R"(<VELTANEGUI>
  <FONTLIST><FONT NAME="DEFAULT" FILE="absent.ttf"/></FONTLIST>
  <BITMAPLIST><BITMAP NAME="unfiled"/></BITMAPLIST>
  <LANGUAGELIST><STRINGLIST NAME="English" SHORTNAME="EN"><STRING NAME="WRN_KNOWN_H" TEXT="Known"/></STRINGLIST></LANGUAGELIST>
  <GROUPLIST><GROUP NAME="G">
    <WIDGET NAME="a" TYPE="BUTTON" BITMAP="nowhere" XPOS="0" YPOS="0" WIDTH="8" HEIGHT="8"/>
    <WIDGET NAME="b" TYPE="BUTTON" BITMAP="unfiled" XPOS="8" YPOS="0" WIDTH="8" HEIGHT="8"/>
    <WIDGET NAME="c" TYPE="TEXTEDIT" FONT="Nofont" XPOS="16" YPOS="0" WIDTH="8" HEIGHT="8"/>
  </GROUP></GROUPLIST>
  <LAYOUTLIST><LAYOUT NAME="Main" WIDTH="32" HEIGHT="8"><GROUP NAME="G" XPOS="0" YPOS="0"/></LAYOUT></LAYOUTLIST>
</VELTANEGUI>)";
    Skin skin;
    // Serves the description and refuses all other names, which is what leaves the font and the
    // bitmap without data. The lambda refers to description, which is declared before the skin and
    // so outlives it.
    skin.setReader([&](const char* name, std::string& out) {
        if (std::string(name) != Skin::kDescription)
            return false;
        out = description;
        return true;
    });
    // The load must succeed in spite of the gaps: missing resources show up in the tables, not in
    // the result.
    ASSERT_TRUE(skin.load(true, "fixture", "osk", nullptr));
    TiXmlDocument document;
    document.Parse(description.c_str());
    // WRN_KNOWN_H translates to "Known", which differs from the key, so only WRN_UNKNOWN_H may be
    // reported.
    const std::vector<std::string> missing = missingReferences(skin.tables(), document.FirstChildElement(Skin::kRoot),
        {"background"}, {"WRN_KNOWN_H", "WRN_UNKNOWN_H"});
    const std::vector<std::string> expected = {
        "<WIDGET NAME=\"a\"> names bitmap \"nowhere\", which the skin lacks",
        "<WIDGET NAME=\"b\"> names bitmap \"unfiled\", which did not load",
        "<WIDGET NAME=\"c\"> names font \"Nofont\", which the skin lacks",
        "the editor names bitmap \"background\", which the skin lacks",
        "font \"DEFAULT\" has no TrueType data",
        "no text for \"WRN_UNKNOWN_H\"",
    };
    EXPECT_EQ(missing, expected) << joined(missing);
}

TEST_F(LoadedBuiltinSkin, EveryMouseOverNamesAWidget)
{
    // Full names from all layouts go into one set, in lower case, so a mouse-over passes if its
    // widget is in any layout.
    std::set<std::string> widgets;
    for (const auto& layout : skin->tables().layouts)
        for (const auto& group : layout->groups)
            for (const auto& widget : group->widgets)
                widgets.insert(lower(widget->fullName));
    // Shows that the layouts really loaded before names are looked up in them.
    ASSERT_GT(widgets.size(), 100u);
    for (const MouseOverEntry& entry : skin->tables().mouseOvers)
        EXPECT_TRUE(widgets.count(lower(entry.name))) << "mouse-over for \"" << entry.name << "\", no such widget";
}

} // namespace
} // namespace orvan
