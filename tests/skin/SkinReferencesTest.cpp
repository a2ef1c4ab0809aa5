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

namespace orvan {
namespace {

// Skin.xml as the package holds it.
std::string packagedDescription()
{
    const std::span<const uint8_t> package = builtinSkinPackage();
    File file;
    file.setScrambleKey(ScrambleKey::skin);
    if (!file.openMemory(package.data(), int32_t(package.size())))
        return {};
    int32_t size = 0;
    void* xml = file.extract(Skin::kDescription, &size);
    if (!xml)
        return {};
    std::string text(static_cast<const char*>(xml), size_t(size));
    File::release(xml);
    return text;
}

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
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string where(const TiXmlElement& e)
{
    const char* name = e.Attribute("NAME");
    return std::string("<") + e.Value() + (name ? std::string(" NAME=\"") + name + "\"" : "") + ">";
}

class LoadedBuiltinSkin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skin = new Skin();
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

TEST_F(LoadedBuiltinSkin, EveryNamedBitmapIsLoadedAndDecoded)
{
    const SkinTables& tables = skin->tables();
    int references = 0;
    forEachElement(root(), [&](const TiXmlElement& e) {
        const char* name = e.Attribute("BITMAP");
        if (!name)
            return;
        ++references;
        const SkinBitmap* b = tables.bitmap(name);
        ASSERT_NE(b, nullptr) << where(e) << " names bitmap \"" << name << "\", which the skin lacks";
        ASSERT_NE(b->bitmap, nullptr) << "bitmap \"" << name << "\" did not load";
        EXPECT_GT(b->bitmap->width(), 0) << name;
    });
    EXPECT_GT(references, 100);
    for (const std::string& name : skin::lookedUpBitmaps()) {
        const SkinBitmap* b = tables.bitmap(name.c_str());
        ASSERT_TRUE(b && b->bitmap) << "the editor looks up bitmap \"" << name << "\"";
        EXPECT_GT(b->bitmap->width(), 0) << name;
    }
}

TEST_F(LoadedBuiltinSkin, EveryFontIndexNamesALoadedTrueTypeFont)
{
    const SkinTables& tables = skin->tables();
    ASSERT_FALSE(tables.fonts.empty());
    for (const SkinFont& font : tables.fonts) {
        // A TrueType file starts with scaler type 0x00010000.
        ASSERT_GE(font.data.size(), 4u) << "font \"" << font.name << "\" has no data";
        EXPECT_EQ(font.data[0], 0);
        EXPECT_EQ(font.data[1], 1);
    }
    forEachElement(root(), [&](const TiXmlElement& e) {
        if (const char* name = e.Attribute("FONT")) {
            EXPECT_GE(tables.fontIndex(name), 0) << where(e) << " names font \"" << name << "\"";
        }
    });
    for (const LabelStyle& style : tables.labelStyles)
        EXPECT_TRUE(tables.font(style.fontIndex)) << "label style \"" << style.name << "\"";
}

TEST_F(LoadedBuiltinSkin, EveryStringKeyHasAText)
{
    const SkinTables& tables = skin->tables();
    ASSERT_FALSE(tables.stringLists.empty());
    for (const skin::StringDef& s : skin::strings()) {
        const std::string text = translate(tables, 0, s.key);
        EXPECT_NE(text, s.key) << "no text for \"" << s.key << "\"";
        EXPECT_EQ(text, s.text) << s.key;
    }
}

TEST_F(LoadedBuiltinSkin, EveryMouseOverNamesAWidget)
{
    std::set<std::string> widgets;
    for (const auto& layout : skin->tables().layouts)
        for (const auto& group : layout->groups)
            for (const auto& widget : group->widgets)
                widgets.insert(lower(widget->fullName));
    ASSERT_GT(widgets.size(), 100u);
    for (const MouseOverEntry& entry : skin->tables().mouseOvers)
        EXPECT_TRUE(widgets.count(lower(entry.name))) << "mouse-over for \"" << entry.name << "\", no such widget";
}

} // namespace
} // namespace orvan
