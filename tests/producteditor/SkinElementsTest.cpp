/*
 * Opens the product's editor on a test synth and checks what a bank's skin name and the content
 * catalogs do to the logos, tints, pixel patches, expansion rows and version text. The fixture
 * writes a skin name into the bank record, then the tests either open the editor or call
 * bindSkinElements(true) on an open one to have the name applied. Results are read back through
 * the skin's bitmap table and the editor's controls. Catalog entries must be added before the
 * editor opens, and TearDown takes them out again.
 */
#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "gui/Bitmap.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/PngWriter.h"
#include "gui/TextEdit.h"
#include "tests/producteditor/EditorFixture.h"

#include <strings.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// A PNG file whose every pixel differs from its neighbours, through libpng, as the bytes a
// package would hold.
std::vector<uint8_t> pngBytes(const fs::path& path, int32_t width, int32_t height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // The values wrap at 256, but a step right still changes the first byte by 7 and a
            // step down the second by 5, so a stray write is unlikely to go unseen.
            p[0] = uint8_t(x * 7);
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t(x + y);
            p[3] = 255;
        }
    EXPECT_TRUE(writePng(path.c_str(), PixelView{pixels.data(), width, height, width * 4}));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SkinElements : test::EditorFixture {
    void TearDown() override
    {
        // TearDown also runs when a fatal assertion ends a test early, so the installed names do
        // not stay behind in the catalogs.
        for (const char* name : added)
            skinCatalog().remove("%s", kCatalogFolder, name);
        for (const char* name : addedExpansions)
            expansionCatalog().remove("%s", kCatalogFolder, name);
        test::EditorFixture::TearDown();
    }
    void installSkin(const char* name)
    {
        skinCatalog().add(name, nullptr, nullptr, kCatalogFolder);
        added.push_back(name);
    }
    void setBankSkin(const char* name)
    {
        // Clearing the whole field first leaves nothing of a longer earlier name, and copying one
        // byte less than its size keeps the last byte zero, so an overlong name is cut but still
        // terminated.
        std::memset(record().bank.skinName, 0, sizeof record().bank.skinName);
        std::strncpy(record().bank.skinName, name, sizeof record().bank.skinName - 1);
    }
    Bitmap* bitmap(const char* name)
    {
        // The skin keeps ownership of the returned bitmap; the result is null when the table has
        // no entry of that name.
        const SkinBitmap* entry = editor->skin().tables().bitmap(name);
        return entry ? entry->bitmap.get() : nullptr;
    }
    // Puts a picture of our own in place of a loaded skin bitmap, the original kept under
    // another name (the skin's views still draw it).
    void replaceBitmap(const char* name, const std::vector<uint8_t>& png, int32_t rows)
    {
        // The old entry has to give up the name before the new one is added, or a lookup by name
        // could still find the old picture.
        for (SkinBitmap& entry : editor->skin().tables().bitmaps)
            if (entry.name == name)
                entry.name += " (original)";
        SkinBitmap replacement;
        replacement.name = name;
        replacement.bitmap = std::make_unique<Bitmap>(name, png.data(), png.size(), nullptr);
        replacement.bitmap->setRows(rows);
        // Growing the table may move its entries, but each Bitmap stays at its address because an
        // entry holds just a pointer to it. Pointers from bitmap() therefore survive a later
        // replaceBitmap.
        editor->skin().tables().bitmaps.push_back(std::move(replacement));
    }
    std::string selectedSkin()
    {
        auto* list = dynamic_cast<DropList*>(control("System.Skin"));
        char text[DropList::kItemBytes] = {};
        // A missing control and a list with no selection both give an empty string, so either
        // shows up as a failed comparison in the caller.
        return list && list->getSelected(text, true) >= 0 ? text : "";
    }

    // These lists keep the pointers and not copies, so the names must live until TearDown; the
    // tests pass string literals.
    std::vector<const char*> added;
    std::vector<const char*> addedExpansions;
};

TEST_F(SkinElements, TheWideLogoSkinShowsItsLogoAndTakesItsTintElsewhere)
{
    installSkin("k37");
    struct Case {
        const char* bankSkin;
        bool wide;
    };
    // the bank's name counts only by its base and only when the skin is installed
    for (const Case c : {Case{"Ilsom 2", false}, Case{"k37", true}, Case{"K37", true}, Case{"skins/k37.osk", true},
                         Case{"C:k37.osk", true}, Case{"k38", false}, Case{"", false}}) {
        setBankSkin(c.bankSkin);
        ASSERT_TRUE(editor->open(nullptr));
        EXPECT_EQ(shown("Logo"), !c.wide) << c.bankSkin;
        EXPECT_EQ(strcasecmp(editor->bankSkinName().c_str(), c.wide ? "k37" : "Ilsom 2"), 0) << c.bankSkin;
        EXPECT_EQ(strcasecmp(selectedSkin().c_str(), c.wide ? "k37" : "ilsom 2"), 0) << c.bankSkin;

        Bitmap* background = bitmap("background");
        Bitmap* small = bitmap("mono_small_2");
        ASSERT_NE(background, nullptr);
        ASSERT_NE(small, nullptr);
        EXPECT_TRUE(small->isTinted());
        // The tint is sampled from a different point of the background for the wide skin than for
        // the built-in one.
        const uint8_t* p = c.wide ? background->view().at(327, 40) : background->view().at(418, 48);
        const unsigned alpha = p[3]; // the stored B, G, R, A bytes as the tint's R, G, B, A
        const uint8_t* tinted = small->view().at(4, 4);
        // Red and blue trade places and the colour is scaled by alpha with integer division. A
        // background pixel stored as B 10, G 20, R 200, A 128 must give 200 * 128 / 255 = 100,
        // then 10, 5 and alpha 128.
        EXPECT_EQ(tinted[0], p[2] * alpha / 255) << c.bankSkin;
        EXPECT_EQ(tinted[1], p[1] * alpha / 255) << c.bankSkin;
        EXPECT_EQ(tinted[2], p[0] * alpha / 255) << c.bankSkin;
        EXPECT_EQ(tinted[3], alpha) << c.bankSkin;

        // The logo choice must also hold after a layout switch, and Logo64 is looked for on this
        // layout.
        ASSERT_TRUE(editor->switchLayoutByName("Backside"));
        EXPECT_EQ(shown("Logo64"), c.wide) << c.bankSkin;
        EXPECT_EQ(shown("Logo"), !c.wide) << c.bankSkin;
        editor->close();
    }
}

TEST_F(SkinElements, ASkinNameFromAHostChunkIsReducedAndChecked)
{
    installSkin("k37");
    ASSERT_TRUE(editor->open(nullptr));
    // the skin's own info record lets the chunk keep its name; an expansion's info record names
    // no skin, whatever the shared info list holds
    for (const std::string info : {"7100 2.0.0 k37 Maker K37 wide", "7101 2.0.0 Strings Ann STR bowed"})
        ASSERT_NE(parseContentInfo(info.data(), int32_t(info.size())), nullptr);
    // The first name reduces to the installed skin. The second has an info record but as an
    // expansion, and the third ends in an installed name behind a parent path; both must fall back
    // to the built-in skin.
    for (const char* name : {"skins/k37.osk", "Strings", "../../k37"}) {
        setBankSkin(name);
        void* data = nullptr;
        const int32_t size = synth->getChunk(&data, false);
        // The chunk is copied out of the synth's buffer before the record changes and the same
        // synth is asked to load it.
        const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        // Resetting the name first proves that a k37 seen later came from the chunk and not from
        // the record's earlier state.
        setBankSkin("Ilsom 2");
        ASSERT_EQ(synth->setChunk(const_cast<uint8_t*>(bank.data()), size, false), size);
        editor->bindSkinElements(true);
        const bool wide = std::strcmp(name, "skins/k37.osk") == 0;
        EXPECT_EQ(strcasecmp(editor->bankSkinName().c_str(), wide ? "k37" : "Ilsom 2"), 0) << name;
        EXPECT_EQ(selectedSkin(), wide ? "k37" : "ilsom 2") << name;
        EXPECT_EQ(shown("Logo"), !wide) << name;
    }
}

TEST_F(SkinElements, PixelPatchesStayInsideTheirBitmaps)
{
    ASSERT_TRUE(editor->open(nullptr));
    // the built-in skin's mix button is mended in both frames
    Bitmap* button = bitmap("but_scr_mfx");
    ASSERT_NE(button, nullptr);
    ASSERT_GE(button->rows(), 2);
    const int32_t frame = button->frameHeight();
    for (int32_t row = 0; row < 2; ++row) {
        // The frames lie one above the other, so the second frame's pixels are the first's moved
        // down by one frame height.
        const int32_t dy = row * frame;
        const PixelView& v = button->view();
        EXPECT_EQ(std::memcmp(v.at(17, 11 + dy), v.at(17, 10 + dy), 4), 0);
        EXPECT_EQ(std::memcmp(v.at(18, 10 + dy), v.at(18, 12 + dy), 4), 0);
        EXPECT_EQ(std::memcmp(v.at(19, 11 + dy), v.at(19, 12 + dy), 4), 0);
        EXPECT_EQ(std::memcmp(v.at(20, 10 + dy), v.at(21, 10 + dy), 4), 0);
    }
    editor->close();

    // pictures too small for the patches are left alone, not read or written past their ends
    struct Case {
        const char* bitmap;
        int32_t width, height, rows;
    };
    // The patched pixels checked above span x 17 to 21 and y 10 to 12 of a frame. One case has a
    // single frame, one is 21 wide and so ends at x 20, and one fits two frames into 20 rows. The
    // background is smaller than both tint points, (327, 40) and (418, 48).
    for (const Case c : {Case{"background", 300, 30, 1}, Case{"but_scr_mfx", 40, 30, 1}, Case{"but_scr_mfx", 21, 60, 2},
                         Case{"but_scr_mfx", 40, 20, 2}}) {
        ASSERT_TRUE(editor->open(nullptr));
        const std::vector<uint8_t> png = pngBytes(config / "small.png", c.width, c.height);
        replaceBitmap(c.bitmap, png, c.rows);
        Bitmap* small = bitmap(c.bitmap);
        // The snapshot is taken after the swap and before the rebind, and covers the whole
        // picture, so a changed byte anywhere in it fails the comparison.
        const std::vector<uint8_t> before(small->view().pixels, small->view().pixels + size_t(c.width) * c.height * 4);
        const bool background = std::strcmp(c.bitmap, "background") == 0;
        if (background) // an untinted one, to see that no tint is read from outside the picture
            replaceBitmap("mono_small_2", pngBytes(config / "mono.png", 8, 8), 1);
        // Opening already bound the skin's own bitmaps; binding again makes the patches and the
        // tint meet the replacements.
        editor->bindSkinElements(true);
        EXPECT_EQ(std::memcmp(small->view().pixels, before.data(), before.size()), 0) << c.bitmap << " " << c.width;
        if (background) {
            EXPECT_FALSE(bitmap("mono_small_2")->isTinted());
        }
        editor->close();
    }
}

TEST_F(SkinElements, ExpansionRowsCarryTheirOwnAuthorsAndIcons)
{
    const std::vector<uint8_t> picture = pngBytes(config / "icon.png", 20, 20);
    ASSERT_LT(picture.size(), sizeof ContentInfo::image);
    std::string withPicture = "7203 2.0.0 Gamma Bo GAM keys";
    // The PNG follows the text directly and may hold zero bytes, so it is appended by length, and
    // the parser is given the full size too.
    withPicture.append(reinterpret_cast<const char*>(picture.data()), picture.size());
    for (const std::string& text : {std::string("7201 2.0.0 Alpha Ann ROM pads"), std::string("7202 2.0.0 Delta Cy DEL"),
                                    withPicture})
        ASSERT_NE(parseContentInfo(text.data(), int32_t(text.size())), nullptr);
    for (const char* name : {"Alpha", "Beta-missing", "Delta", "Samples/Gamma.orp"}) {
        expansionCatalog().add(name, nullptr, nullptr, kCatalogFolder);
        addedExpansions.push_back(name);
    }
    // Sorting can change the indexes, so they are looked up afterwards.
    expansionCatalog().sort();

    ASSERT_TRUE(editor->open(nullptr));
    auto* list = dynamic_cast<ListDisplay*>(control("System.Expansions"));
    ASSERT_NE(list, nullptr);
    struct Row {
        const char* name;
        const char* detail;
        int catalogIndex;
    };
    std::vector<Row> rows;
    for (const Row r : {Row{"Alpha", " by Ann", 0}, Row{"Delta", " by Cy", 0}, Row{"Gamma", " by Bo", 0}})
        rows.push_back(r);
    // Beta-missing takes a catalog slot but gets no row, so a row's number and its catalog index
    // can differ. Gamma is found by its path although its row shows the plain name.
    rows[0].catalogIndex = expansionCatalog().find("%s", kCatalogFolder, "Alpha");
    rows[1].catalogIndex = expansionCatalog().find("%s", kCatalogFolder, "Delta");
    rows[2].catalogIndex = expansionCatalog().find("%s", kCatalogFolder, "Samples/Gamma.orp");
    ASSERT_EQ(list->entryCount(), 3); // the one without an info record has no row
    for (int i = 0; i < 3; ++i) {
        list->selectIndex(i);
        ListDisplay::Entry entry;
        ASSERT_NE(list->getSelectedEntry(&entry), nullptr);
        EXPECT_EQ(entry.name, rows[size_t(i)].name);
        EXPECT_EQ(entry.detail, rows[size_t(i)].detail);
        EXPECT_EQ(entry.icon, rows[size_t(i)].catalogIndex) << "the icon goes by the catalog index";
    }
    // The three rows cover the three icon sources: key ROM matches the skin bitmap _ROM, DEL has
    // neither bitmap nor picture, and Gamma's icon is made from the 20 by 20 picture in its info
    // record.
    EXPECT_EQ(list->icon(rows[0].catalogIndex), bitmap("_ROM")); // the skin's own icon for its key
    EXPECT_EQ(editor->expansionIcon(rows[0].catalogIndex), nullptr);
    EXPECT_EQ(list->icon(rows[1].catalogIndex), nullptr); // no picture, no icon
    const Bitmap* made = editor->expansionIcon(rows[2].catalogIndex);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width(), 20);
    EXPECT_EQ(list->icon(rows[2].catalogIndex), made);
    EXPECT_TRUE(list->showsIcons());
    EXPECT_TRUE(list->showsDetail());

    editor->close(); // the icons the editor made go with the skin
    // The lookup is repeated by index because the pointer in made must not be used once the editor
    // has closed.
    EXPECT_EQ(editor->expansionIcon(rows[2].catalogIndex), nullptr);
}

TEST_F(SkinElements, TheBacksideNamesTheVersion)
{
    ASSERT_TRUE(editor->open(nullptr));
    auto* version = dynamic_cast<TextEdit*>(control("Backside.version"));
    ASSERT_NE(version, nullptr);
    char text[256] = {};
    // Version and plug-in kind are taken from the synth, so a new version number needs no change
    // here, while the fixed words and separators must match exactly.
    EXPECT_EQ(std::string(version->getText(text, sizeof text)),
              std::string("Orvan 2 / Version ") + synth->getVersionText() + " / " + synth->getPluginKind());
}

} // namespace
} // namespace orvan
