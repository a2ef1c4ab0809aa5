/*
 * Builds catalogs from small temporary folder trees or handmade cache files and compares their
 * entries with fixed lists. A scan takes init with a folder and then rescan, while a cache is
 * loaded by init alone. A catalog saves its cache on destruction, so a test that hands it a
 * prepared file calls init again without a cache path before the catalog goes out of scope.
 * Lookups need the type as well as the name, which is passed as a printf-style format with its
 * argument.
 */
#include "content/Catalog.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace orvan;

namespace {

// Keeps the catalog's own index order, so comparing against a list checks the sorting too.
std::vector<std::string> listing(const Catalog& c)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < c.count(); ++i)
        out.push_back(std::to_string(c.entry(i)->type) + ":" + c.entry(i)->name);
    return out;
}

// Two 32-bit numbers, count and record size, then one zero-filled record per name. Byte 1 comes
// back as the entry's user value 4, and the name starts at byte 3, so a 128-byte record has room
// for 125 name bytes.
std::string cacheBytes(int32_t count, int32_t recordSize, const std::vector<std::string>& names, bool bigEndian)
{
    auto put = [&](std::string& s, int32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>(bigEndian ? (v >> (24 - 8 * i)) : (v >> (8 * i)));
    };
    std::string s;
    put(s, count);
    put(s, recordSize);
    for (const std::string& n : names) {
        std::string record(recordSize, '\0');
        record[0] = 1;
        record[1] = 4;
        record[2] = 17;
        std::memcpy(&record[3], n.data(), std::min<size_t>(n.size(), recordSize - 3));
        s += record;
    }
    return s;
}

} // namespace

TEST(Catalog, PresetScanTakesCategoriesAndIgnoresRootFiles)
{
    TempFolder t;
    t.write("Presets/Pads/Soft.fxp", "x");
    t.write("Presets/Pads/Pad 10.fxp", "x");
    t.write("Presets/Pads/Pad 2.fxp", "x");
    t.write("Presets/Loose.fxp", "x");
    t.write("Presets/Bass/Deep One.FXP", "x");
    t.mkdir("Presets/.svn");
    t.mkdir("Presets/A.B");
    t.write("Presets/AB.C/Kept.fxp", "x");
    Catalog c;
    c.init(125, (t / "Presets/").c_str(), ".fxp", true, 1, nullptr);
    c.rescan();
    // Type 1 sorts before type 17, and digits compare as numbers, which puts Pad 2 ahead of Pad
    // 10. ".svn" and "A.B" are absent although "AB.C" stays.
    EXPECT_EQ(listing(c), (std::vector<std::string>{"1:AB.C", "1:Bass", "1:Pads", "17:AB.C/Kept", "17:Bass/Deep One",
                                                    "17:Pads/Pad 2", "17:Pads/Pad 10", "17:Pads/Soft"}));
}

TEST(Catalog, SampleScanStopsOneFolderDown)
{
    TempFolder t;
    t.write("Samples/ROM/Piano.ors", "x");
    t.write("Samples/ROM/Sub/Deep.ors", "x");
    Catalog c;
    c.init(30, (t / "Samples/").c_str(), ".ors", true, 1, nullptr);
    c.rescan();
    EXPECT_EQ(listing(c), (std::vector<std::string>{"1:ROM", "17:ROM/Piano"}));
    EXPECT_EQ(c.find("%s", 17, "rom/piano"), 1);
    // The name exists, but only as type 17.
    EXPECT_EQ(c.find("%s", 1, "ROM/Piano"), -1);
}

TEST(Catalog, RescanDropsDeletedFilesButKeepsBrowserEntriesAndRatings)
{
    TempFolder t;
    t.write("Presets/Pads/Soft.fxp", "x");
    t.write("Presets/Pads/Gone.fxp", "x");
    Catalog c;
    c.init(125, (t / "Presets/").c_str(), ".fxp", true, 1, nullptr);
    c.rescan();
    // The same name is added as type 18, so the rescan has to tell the two entries apart by type.
    c.add("Pads/Gone", nullptr, nullptr, kCatalogFavouriteMember);
    c.setUserByte("%s", 17, 5, "Pads/Soft");
    std::remove((t / "Presets/Pads/Gone.fxp").c_str());
    c.rescan();
    EXPECT_EQ(listing(c), (std::vector<std::string>{"1:Pads", "17:Pads/Soft", "18:Pads/Gone"}));
    EXPECT_EQ(c.userByte("%s", 17, "Pads/Soft"), 5);
}

TEST(Catalog, CacheRoundTripKeepsRatings)
{
    TempFolder t;
    t.write("Presets/Pads/Soft.fxp", "x");
    const std::string cache = t / "Data.odb";
    {
        Catalog c;
        c.init(125, (t / "Presets/").c_str(), ".fxp", true, 1, cache.c_str());
        c.rescan();
        c.setUserByte("%s", 17, 3, "Pads/Soft");
    } // saved by the destructor
    Catalog c;
    c.init(125, (t / "Presets/").c_str(), ".fxp", true, 1, cache.c_str());
    // Without a rescan, the folder and the preset can only come from the cache.
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.userByte("%s", 17, "Pads/Soft"), 3);
}

TEST(Catalog, CacheOfOtherRecordSizesAndByteOrder)
{
    const std::string longName(150, 'n');
    struct Case {
        int32_t recordSize;
        bool bigEndian;
        std::string first, expectedFirst;
    } cases[] = {
        {100, false, "Pads/Soft", "Pads/Soft"},
        {160, false, longName, longName.substr(0, 124)},
        {128, true, "Pads/Soft", "Pads/Soft"}, // a big-endian 128 reads as a negative number
    };
    for (const Case& k : cases) {
        TempFolder t;
        t.write("Data.odb", cacheBytes(2, k.recordSize, {k.first, "Bass/Two"}, k.bigEndian));
        Catalog c;
        c.init(125, nullptr, nullptr, true, 1, (t / "Data.odb").c_str());
        ASSERT_EQ(c.count(), 2) << k.recordSize;
        EXPECT_EQ(std::string(c.entry(0)->name), k.expectedFirst);
        EXPECT_EQ(std::string(c.entry(1)->name), "Bass/Two");
        EXPECT_EQ(c.entry(1)->user, 4);
        c.init(125, nullptr, nullptr, true, 1, nullptr); // keep the fixture unchanged
    }
}

TEST(Catalog, DamagedCachesStartEmpty)
{
    const std::string good = cacheBytes(2, 128, {"A/a", "B/b"}, false);
    // Each copy damages one header byte: the count becomes negative, or 0x7F0002 with only two
    // records present, or the record size drops from 128 to 1. The intact file has 8 + 2 x 128 =
    // 264 bytes, so the cut at 200 falls inside the second record and the cut at 5 inside the
    // header.
    std::string negativeCount = good, hugeCount = good, tinyRecord = good;
    negativeCount[3] = '\x80';
    hugeCount[2] = '\x7F';
    tinyRecord[4] = 1;
    const std::string cases[] = {negativeCount, hugeCount, tinyRecord, good.substr(0, 200), good.substr(0, 5)};
    for (const std::string& bytes : cases) {
        TempFolder t;
        t.write("Data.odb", bytes);
        Catalog c;
        c.init(125, nullptr, nullptr, true, 1, (t / "Data.odb").c_str());
        EXPECT_EQ(c.count(), 0);
        c.init(125, nullptr, nullptr, true, 1, nullptr);
    }
}

TEST(Catalog, NamesAreCutAndTerminated)
{
    Catalog c;
    c.init(8, nullptr, nullptr, true, 1, nullptr);
    c.add("ABCDEFGHIJ", nullptr, nullptr, 1);
    // A name size of 8 holds seven characters and the terminator.
    EXPECT_STREQ(c.name(0), "ABCDEFG");
    c.rename("ABCDEFG", 1, "XY");
    EXPECT_STREQ(c.name(0), "XY");
    EXPECT_EQ(c.remove("%s", 1, "xy"), 0);
    EXPECT_EQ(c.remove("%s", 1, "xy"), -1);
    EXPECT_EQ(c.name(0), nullptr);
}
