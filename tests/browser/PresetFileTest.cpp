// Arpeggiator, trance-gate and effect preset files through the product class: their layout,
// the old pattern records, damaged files, names that must list and load again.

#include "BrowserFixture.h"

#include "content/Catalog.h"
#include "editor/presetfiles/KindPresetFile.h"
#include "editor/presetfiles/PresetFileLibrary.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace orvan {
namespace {

using Library = PresetFileLibrary::Library;

// Saves, loads, renames and deletes arpeggiator, trance-gate and effect presets, with the synth's
// preset record as source and target. A save takes both the name and the data from a section of
// the record, and a load writes them back there. The tests compare the bytes on disk, the record
// and the catalogs. The three catalogs live outside the fixture, so SetUp points them at this
// test's folders before it builds the library.
struct PresetFileTest : ::testing::Test {
    test::ContentTree tree;
    test::RecordingEvents events;
    std::unique_ptr<Synth> synth = std::make_unique<Synth>(nullptr);
    std::unique_ptr<PresetFileLibrary> library;

    void SetUp() override
    {
        arpCatalog().init(29, (tree / "Arp Presets/").c_str(), ".oap", false, 1, nullptr);
        gateCatalog().init(29, (tree / "TG Presets/").c_str(), ".otp", false, 1, nullptr);
        fxCatalog().init(29, (tree / "FX Presets/").c_str(), ".ofx", false, 1, nullptr);
        library = std::make_unique<PresetFileLibrary>(
            *synth, PresetFileLibrary::Folders{tree / "Arp Presets/", tree / "TG Presets/", tree / "FX Presets/"},
            events);
        library->settings().warningsOverwrite = false;
    }
    PresetRecord& record() { return synth->presetRecord(); }
    // The section starts with a 32-byte name field. The pointer leads into the live record, so
    // writing through it sets the name of the next save.
    char* arpName() { return reinterpret_cast<char*>(record().arpeggiator); }
};

TEST_F(PresetFileTest, ArpeggiatorPresetWritesItsLayoutAndLoadsBack)
{
    std::strcpy(arpName(), "Bouncy");
    record().arpeggiator[32] = 1;
    record().arpeggiator[100] = 42;
    ASSERT_EQ(library->saveArpeggiator(), "Bouncy");
    const std::string bytes = tree.read("Arp Presets/Bouncy.oap");
    ASSERT_EQ(bytes.size(), 480u); // 288 + 16 + 172 rounded up to 176
    EXPECT_EQ(bytes.substr(0, 16), "ORVAN2 ArpPreset");
    // The entry header follows 16 bytes of magic and 256 random bytes, so it starts at 272 and its
    // data at 288.
    EXPECT_EQ(bytes.substr(272, 10), std::string("PRESET_ARP\0\0", 10));
    // The 172 data bytes end at 460 and are padded to 464; the 16 zero bytes from there bring the
    // file to 480.
    EXPECT_EQ(bytes.substr(464), std::string(16, '\0'));
    EXPECT_GE(arpCatalog().find("Bouncy", kCatalogFolder), 0);

    // Value and name are changed first, so the checks below pass only if the load brings both
    // back.
    record().arpeggiator[100] = 0;
    std::strcpy(arpName(), "Other");
    ASSERT_TRUE(library->load(Library::Arpeggiator, "Bouncy"));
    EXPECT_EQ(record().arpeggiator[100], 42);
    EXPECT_STREQ(arpName(), "Bouncy");

    // A trance gate of its own kind: 52 rounded up to 64, plus 16 and 288.
    std::strcpy(reinterpret_cast<char*>(record().tranceGate), "Chop");
    ASSERT_EQ(library->saveTranceGate(), "Chop");
    const std::string gate = tree.read("TG Presets/Chop.otp");
    EXPECT_EQ(gate.size(), 368u);
    // This magic has 15 characters and is filled up with a zero byte. The explicit length keeps
    // that zero in the string.
    EXPECT_EQ(gate.substr(0, 16), std::string("ORVAN2 TGPreset\0", 16));
}

TEST_F(PresetFileTest, OldAndDamagedFiles)
{
    // An old record has no name in front, so its bytes land 32 further on in the section: byte 1,
    // the mode, goes to 33.
    std::string pattern(40, '\0');
    pattern[0] = 1; // on
    pattern[1] = 2; // mode
    struct Case {
        const char* label;
        std::string bytes;
        bool loads;
        int strum; // byte 39 afterwards
    };
    // At 116 bytes this is long enough for an old record, but the magic marks it as the new
    // layout, which needs at least 272.
    std::string magicOnly = std::string("ORVAN2 ArpPreset") + std::string(100, 'r');
    // The four bytes after the name are the entry's length, lowest byte first: 2147483647, with 8
    // bytes of data behind it. The file loads, but the entry is passed over and the section keeps
    // its values.
    std::string hugeEntry = std::string("ORVAN2 ArpPreset") + std::string(256, 'r') + "PRESET_ARP" +
                            std::string(2, '\0') + std::string("\xff\xff\xff\x7f", 4) + std::string(8, 'x');
    const Case cases[] = {
        {"40-byte record", pattern, true, 0},
        {"41-byte record: the strum", pattern + '\x07', true, 7},
        {"39 bytes", pattern.substr(0, 39), false, 99},
        {"empty", "", false, 99},
        {"magic, cut inside the random bytes", magicOnly, false, 99},
        {"an entry larger than the file", hugeEntry, true, 99},
    };
    for (const Case& c : cases) {
        std::memset(record().arpeggiator, 0, sizeof record().arpeggiator);
        // 99 marks an untouched section. A 40-byte record resets it to 0, a 41st byte lands here
        // as the strum, and a refused file leaves it.
        record().arpeggiator[39] = 99;
        tree.write("Arp Presets/Old.oap", c.bytes);
        EXPECT_EQ(library->load(Library::Arpeggiator, "Old"), c.loads) << c.label;
        EXPECT_EQ(record().arpeggiator[39], c.strum) << c.label;
        // Picks out the two old records. The file with the huge entry also loads, but it has 296
        // bytes and sets no mode.
        if (c.loads && c.bytes.size() < 100) {
            EXPECT_EQ(record().arpeggiator[33], 2) << c.label;
        }
    }
    // An old trance-gate record of 16 bytes loads, a shorter one does not.
    tree.write("TG Presets/Old.otp", std::string(16, '\x01'));
    EXPECT_TRUE(library->load(Library::TranceGate, "Old"));
    tree.write("TG Presets/Old.otp", std::string(15, '\x01'));
    EXPECT_FALSE(library->load(Library::TranceGate, "Old"));
    // An effect file with neither magic changes nothing.
    const PresetRecord before = record();
    tree.write("FX Presets/Old.ofx", std::string(600, '\x05'));
    EXPECT_FALSE(library->load(Library::Effects, "Old"));
    EXPECT_EQ(std::memcmp(&before.masterInsert, &record().masterInsert, sizeof before.masterInsert), 0);
}

TEST_F(PresetFileTest, EffectNamesCarryAndLoseTheirPrefixes)
{
    struct Case {
        const char* name;
        const char* stripped;
    };
    // A prefix counts in upper or lower case, but it needs the space after it, so "CHWide" stays
    // whole. "XF" is not a known prefix, and "ST " with nothing behind it leaves an empty name.
    const Case cases[] = {
        {"CH Wide", "Wide"}, {"ch wide", "wide"}, {"XFX Wide", "Wide"}, {"ST ", ""},
        {"CHWide", "CHWide"}, {"Wide", "Wide"}, {"XF Wide", "XF Wide"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripFxTypePrefix(c.name), c.stripped) << c.name;

    // A reference into the record, so each change below is what the next save writes.
    InsertSlotSection& first = record().masterInsert[0];
    first.header[1] = 0; // chorus
    std::strcpy(first.name, "Wide");
    first.params[0][3] = 55;
    // This byte selects the current slot, counted from 0, for saving and loading a single effect.
    record().bank.editorState[3] = 0;
    ASSERT_EQ(library->saveEffectSlot(), "CH Wide");
    // The file with all slots gets "XFX" where the single slot got "CH", so the two can share a
    // name and a folder.
    ASSERT_EQ(library->saveEffectSlots(), "XFX Wide");
    EXPECT_TRUE(tree.exists("FX Presets/XFX Wide.ofx"));

    // A one-slot file loads into the current slot, under its name without the prefix.
    record().bank.editorState[3] = 1;
    ASSERT_TRUE(library->load(Library::Effects, "CH Wide"));
    EXPECT_STREQ(record().masterInsert[1].name, "Wide");
    EXPECT_EQ(record().masterInsert[1].params[0][3], 55);

    // An effect type without a prefix still saves and loads back under the same slot name.
    first.header[1] = 8;
    std::strcpy(first.name, "Ring Thing");
    record().bank.editorState[3] = 0;
    ASSERT_EQ(library->saveEffectSlot(), "Ring Thing");
    // Overwritten so that the old name can come back only from the file.
    std::strcpy(first.name, "x");
    ASSERT_TRUE(library->load(Library::Effects, "Ring Thing"));
    EXPECT_STREQ(first.name, "Ring Thing");
}

TEST_F(PresetFileTest, SavedNamesListLoadAndDeleteAgainAfterARescan)
{
    struct Case {
        const char* section; // as a loaded preset or chunk left it
        const char* saved;
    };
    // The first name has 30 characters and is cut to 28. In "../../escape" the leading dots and
    // both slashes become "_", while the dots in the middle may stay. Tab, colon, star and
    // question mark are replaced one for one, and trailing dots are kept.
    const Case cases[] = {
        {"A Very Long Arpeggio Name Here", "A Very Long Arpeggio Name He"}, // cut to what the catalog holds
        {"../../escape", "___.._escape"}, // stays in its folder, not hidden
        {"Tab\there: *?", "Tab_here_ __"},
        {"Wait...", "Wait..."},
    };
    for (const Case& c : cases) {
        // The field is filled with Z and the text ends inside it, so a save that read on past the
        // terminator would pick up Z characters.
        std::memset(arpName(), 'Z', 32); // no terminator inside the name field
        std::memcpy(arpName(), c.section, std::strlen(c.section));
        if (std::strlen(c.section) < 32)
            arpName()[std::strlen(c.section)] = 0;
        ASSERT_EQ(library->saveArpeggiator(), c.saved) << c.section;
        // The rescan reads the folder again, so the name found next comes from the file and not
        // from the record that the save added.
        arpCatalog().rescan();
        ASSERT_GE(arpCatalog().find("%s", kCatalogFolder, c.saved), 0) << c.section;
        EXPECT_TRUE(library->load(Library::Arpeggiator, c.saved)) << c.section;
        EXPECT_TRUE(library->remove(Library::Arpeggiator, c.saved)) << c.section;
        arpCatalog().rescan();
        EXPECT_LT(arpCatalog().find("%s", kCatalogFolder, c.saved), 0) << c.section;
    }
    EXPECT_FALSE(tree.exists("escape.oap"));

    // A 32-byte name without a terminator is read within its field.
    std::memset(arpName(), 'Q', 32);
    // The cut to 28 characters applies here too, and nothing from behind the field gets into the
    // name.
    EXPECT_EQ(library->saveArpeggiator(), std::string(28, 'Q'));

    for (const char* refused : {"", "..", "."}) {
        events.shown.clear();
        std::memset(arpName(), 0, 32);
        std::strcpy(arpName(), refused);
        EXPECT_EQ(library->saveArpeggiator(), "") << refused;
        EXPECT_EQ(events.lastText(), "ERR_RENAME_INVALID_B") << refused;
    }
}

TEST_F(PresetFileTest, RenameNeverReplaces)
{
    std::strcpy(arpName(), "One");
    library->saveArpeggiator();
    std::strcpy(arpName(), "Two");
    library->saveArpeggiator();
    // The name is saved with the section, so the two files differ and a replaced Two.oap would be
    // noticed.
    const std::string two = tree.read("Arp Presets/Two.oap");

    EXPECT_FALSE(library->rename(Library::Arpeggiator, "One", "Two"));
    EXPECT_EQ(events.lastText(), "ERR_RENAME_INVALID_B");
    EXPECT_EQ(tree.read("Arp Presets/Two.oap"), two);
    EXPECT_TRUE(tree.exists("Arp Presets/One.oap"));

    // Renaming to the same name is refused as well, but with a different message from a name that
    // is taken.
    EXPECT_FALSE(library->rename(Library::Arpeggiator, "One", "One"));
    EXPECT_EQ(events.lastText(), "ERR_RENAME_ARP_B");

    EXPECT_TRUE(library->rename(Library::Arpeggiator, "One", "Three/Four"));
    EXPECT_TRUE(tree.exists("Arp Presets/Three_Four.oap"));
    // There is no rescan here; the rename itself has to update the catalog.
    EXPECT_GE(arpCatalog().find("Three_Four", kCatalogFolder), 0);
    EXPECT_LT(arpCatalog().find("One", kCatalogFolder), 0);

    // Delete asks first when warnings are on; No keeps the file.
    events.answer = false;
    EXPECT_FALSE(library->remove(Library::Arpeggiator, "Two"));
    EXPECT_EQ(std::string(events.asked.back().textKey), "WRN_DELETE_ARP_B");
    EXPECT_TRUE(tree.exists("Arp Presets/Two.oap"));
}

} // namespace
} // namespace orvan
