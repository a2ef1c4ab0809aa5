/*
 * Parses info texts held in memory, reduces file names, and loads content trees written below a
 * temporary folder, then compares the catalogs and the info list with what each tree should give.
 * These belong to the process, as does the content path, so ContentFixture clears them between
 * tests. The library tests keep one order: write the tree, set the content path, let
 * loadContentLibrary fill the folders and catalogs, and only then rebuild the skin or expansion
 * list from those folders.
 */
#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "content/ContentLibrary.h"
#include "platform/Scrambler.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace orvan;

namespace {

struct ContentFixture : ::testing::Test {
    // A listed id is not parsed again, so an entry left from an earlier test would answer in place
    // of this test's text.
    void SetUp() override { freeContentInfoList(); }
    void TearDown() override
    {
        freeContentInfoList();
        setContentPath("");
        // The test's temporary folder is already gone here; resetting the catalogs keeps its
        // entries out of the next test.
        for (Catalog* c : {&sampleCatalog(), &presetCatalog(), &arpCatalog(), &gateCatalog(), &fxCatalog(),
                           &skinCatalog(), &expansionCatalog()})
            c->init(30, "", "", true, 1, "");
    }
};

std::string readAll(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a comparison with expected bytes
    // fails without a separate check.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A skin package: a ZIP made by Debian's zip holding Info.osd, scrambled with the skin key.
std::string makeSkinPackage(const TempFolder& t, const std::string& info)
{
    t.write("pkg/Info.osd", info);
    const std::string zip = t / "pkg.zip";
    // Changing into pkg makes zip store the member as plain Info.osd, without a folder in front;
    // -X leaves out extra file attributes.
    const std::string command = "cd '" + (t / "pkg") + "' && zip -q -X '" + zip + "' Info.osd";
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return the bytes.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string bytes = readAll(zip);
    Scrambler scrambler;
    scrambler.setKey(ScrambleKey::skin);
    scrambler.apply(bytes.data(), bytes.size(), 0);
    return bytes;
}

} // namespace

TEST_F(ContentFixture, InfoTextFields)
{
    // The byte order mark is a literal of its own, because \xBF directly followed by 17 would be
    // read as one longer hex escape. Spaces separate the fields, underscores become spaces within
    // one, and the PNG signature ends the description.
    const std::string text = "\xEF\xBB\xBF" "17 2.1.5 Deep_Space Ann_Other DS A_long_description\x89PNGrest";
    const ContentInfo* info = parseContentInfo(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->id, 17);
    // The three numbers land on thousands, hundreds and tens: 2.1.5 gives 2000 + 100 + 50 = 2150.
    EXPECT_EQ(info->version, 2150);
    EXPECT_STREQ(info->name, "Deep Space");
    EXPECT_STREQ(info->author, "Ann Other");
    EXPECT_STREQ(info->keyName, "DS");
    EXPECT_STREQ(info->description, "A long description");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->image), 8), "\x89PNGrest");

    const std::string second = "17 2.2.0 Other x y no_image";
    // The second text shares id 17, so the first entry comes back with its fields kept; the lookup
    // of "ds" below depends on that.
    EXPECT_EQ(parseContentInfo(second.data(), static_cast<int32_t>(second.size())), info) << "id 17 is fixed";
    const std::string third = "18 2.2.0 Plain x y ends_here";
    const ContentInfo* plain = parseContentInfo(third.data(), static_cast<int32_t>(third.size()));
    EXPECT_STREQ(plain->description, "ends here");
    // Without a PNG signature the description runs to the end of the text and the image starts
    // with a zero byte.
    EXPECT_EQ(plain->image[0], 0);
    // Lookups ignore case and match either the key name (DS) or the name (Plain).
    EXPECT_EQ(findContentInfo("ds"), info);
    EXPECT_EQ(findContentInfo("plain"), plain);
}

TEST_F(ContentFixture, TruncatedInfoTextsStayInBounds)
{
    const std::string text = "5 2.2.0 NameWithoutEnd";
    // Tries every prefix from 0 to all 22 characters, so the cut falls within the id, the version
    // and the name in turn. Even the empty text has to give an entry.
    for (size_t n = 0; n <= text.size(); ++n) {
        // Without this, the entry made for id 5 by a shorter prefix would be returned and the
        // longer ones never parsed.
        freeContentInfoList();
        const ContentInfo* info = parseContentInfo(text.data(), static_cast<int32_t>(n));
        ASSERT_NE(info, nullptr);
        EXPECT_LT(std::strlen(info->name), sizeof info->name);
    }
}

// An id of more digits than fit reads without overflow, the same on every reading.
TEST_F(ContentFixture, OverlongIdsRead)
{
    // Forty nines exceed even a 64-bit integer. The second reading below must arrive at the same
    // id, or it would add a new entry instead of returning this one.
    const std::string text = std::string(40, '9') + " 2.2.0 Long_Id";
    const ContentInfo* info = parseContentInfo(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Long Id");
    EXPECT_EQ(parseContentInfo(text.data(), static_cast<int32_t>(text.size())), info);
}

TEST_F(ContentFixture, ReducedNames)
{
    // Folders, a drive prefix and a three-character extension are cut. A longer ending such as
    // ".abcd" counts as part of the name.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"Skins/Night.osk", "Night"}, {"C:Night.osk", "Night"}, {"Night.abcd", "Night.abcd"}, {"Name.abc", "Name"}};
    for (const Case& c : cases) {
        char out[64];
        reduceContentName(out, sizeof out, c.in);
        EXPECT_STREQ(out, c.out);
    }
}

TEST_F(ContentFixture, LibraryLayoutAndCatalogs)
{
    TempFolder t;
    t.write("Samples/ROM/0TestTone.ors", "x");
    t.write("Presets/Pads/Soft.fxp", "x");
    // This package lies beside the plugin, outside the content folders, so loading has to move it.
    t.write("plugin/Skins/Moved.osk", "package");
    setContentPath(t.path().c_str());
    ContentFolders folders;
    loadContentLibrary(folders, (t / "plugin/").c_str());
    EXPECT_EQ(std::string(folders.samples), t / "Samples/");
    EXPECT_EQ(std::string(folders.arp), t / "Arp Presets/");
    // None of these folders was written above; loading creates them.
    for (const char* created : {"Arp Presets", "TG Presets", "FX Presets"})
        EXPECT_EQ(::access((t / created).c_str(), F_OK), 0) << created;
    EXPECT_EQ(::access((t / "Skins").c_str(), F_OK), 0) << "skins folder made for the moved package";
    EXPECT_EQ(readAll(t / "Skins/Moved.osk"), "package");
    EXPECT_NE(::access((t / "plugin/Skins").c_str(), F_OK), 0) << "the emptied folder is removed";
    // The test tone must sit exactly at index 1, while for the preset any index that is not
    // negative will do.
    EXPECT_EQ(sampleCatalog().find("%s", 17, "ROM/0TestTone"), 1);
    EXPECT_GE(presetCatalog().find("%s", 17, "Pads/Soft"), 0);
}

TEST_F(ContentFixture, SkinAndExpansionLists)
{
    TempFolder t;
    // The temporary stream closes at the end of this statement, so the package is complete on disk
    // before it is renamed into Skins.
    std::ofstream(t / "Night.osk", std::ios::binary) << makeSkinPackage(t, "40 2.0.0 Night Me NT dark");
    t.mkdir("Skins");
    std::rename((t / "Night.osk").c_str(), (t / "Skins/Night.osk").c_str());
    t.write("Samples/Strings.orp/!Info.oed", "50 2.1.0 Strings Me STR bowed");
    // The folder's own name STR is matched, not the Alias or STR2 inside its info file, so it
    // leads to the Strings entry again and adds no second one.
    t.write("Samples/STR/!Info.oed", "51 2.1.0 Alias Me STR2 keyed");
    t.write("Samples/Nobody/!Info.oed", "52 2.1.0 Unmatched Me UN none");
    setContentPath(t.path().c_str());
    ContentFolders folders;
    loadContentLibrary(folders, nullptr);
    rebuildSkinList(folders, nullptr, 0);
    ASSERT_EQ(skinCatalog().count(), 1);
    EXPECT_STREQ(skinCatalog().name(0), "Night");
    rebuildExpansionList(folders);
    // "Strings.orp" reduces to "Strings"; "STR" is Strings' key name; "Nobody" matches nothing.
    ASSERT_EQ(expansionCatalog().count(), 1);
    EXPECT_STREQ(expansionCatalog().name(0), "Strings");
    EXPECT_NE(findContentInfo("Unmatched"), nullptr) << "its info file is still read";
}

// A content path that does not fit is no content path, and folders that would not fit below
// one leave the library empty: nothing is scanned, moved or created.
TEST_F(ContentFixture, PathsThatDoNotFitAreRefusedWhole)
{
    const TempFolder t;
    setContentPath((t.path() + std::string(kContentPathCapacity, 'x')).c_str());
    EXPECT_STREQ(contentPath(), "");
    ContentFolders folders;
    EXPECT_FALSE(loadContentLibrary(folders, nullptr));

    t.write("module/Skins/Beside.osk", "x");
    // The path stays 8 characters below the capacity and is accepted; the slash added to it leaves
    // 7. "Samples/" alone needs 8, so the folders below it no longer fit.
    const std::string deep = t.path() + std::string(kContentPathCapacity - 8 - t.path().size(), 'd');
    setContentPath(deep.c_str());
    EXPECT_EQ(std::strlen(contentPath()), deep.size() + 1);
    EXPECT_FALSE(loadContentLibrary(folders, (t / "module/").c_str()));
    EXPECT_STREQ(folders.skins, "");
    EXPECT_STREQ(folders.fx, "");
    EXPECT_EQ(sampleCatalog().count(), 0);
    EXPECT_EQ(presetCatalog().count(), 0);
    // The refusal comes before any move, so the package is still in its old place.
    EXPECT_TRUE(std::ifstream(t / "module/Skins/Beside.osk").good());
}
