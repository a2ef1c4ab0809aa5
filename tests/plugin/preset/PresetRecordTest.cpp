/*
 * Pins down the byte layout of PresetRecord and the directories that map keys to parts of it. The
 * fixture clears a record and builds the directories over it, and the tests turn field addresses
 * into offsets to compare with fixed numbers. Since chunks store data by key and size, a change to
 * those numbers also changes what stored chunks mean. Further tests cover the bounds of a
 * directory and the methods that set bank defaults, reset the effect slots and terminate texts.
 */
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/PresetRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvan {
namespace {

std::string keyText(const ChunkField& f)
{
    // A key that fills all 12 characters has no terminator, so the length must be bounded.
    return std::string(f.key, strnlen(f.key, kChunkKeySize));
}

struct Fixture : ::testing::Test {
    // The directories point into this object, so it must not be replaced after SetUp has built
    // them.
    std::unique_ptr<PresetRecord> record = std::make_unique<PresetRecord>();
    ChunkDirectories dirs;
    void SetUp() override
    {
        record->clear();
        dirs.build(*record);
    }
    // Valid only for fields of directories built over this record; subtracting addresses from
    // different objects has no defined result.
    int32_t offsetOf(const ChunkField& f) const { return int32_t(f.data - record->bytes()); }
};

using PresetRecordTest = Fixture;

TEST_F(PresetRecordTest, PresetDirectoryHolds219FieldsOf3212Bytes)
{
    ASSERT_EQ(dirs.preset.count(), 219);
    int32_t bytes = 0;
    for (const ChunkField& f : dirs.preset)
        bytes += f.size;
    // The preset part is 3476 bytes long, and 264 of them have no field: 3 after the endian byte,
    // 1 + 32 + 32 in each of the four layers, and byte 3443. 3476 - 264 = 3212.
    EXPECT_EQ(bytes, 3212);
    EXPECT_EQ(dirs.bank.count(), 1);
    EXPECT_EQ(dirs.bank[0].size, 290);
    EXPECT_EQ(offsetOf(dirs.bank[0]), 3476);
}

// Every byte of the preset part belongs to exactly one field, except the few the format
// leaves out: bytes 1-3, each layer's byte 43 and its two slot name fields, and byte 3443.
TEST_F(PresetRecordTest, PresetFieldsTileThePresetPart)
{
    std::vector<int> owners(PresetRecord::kPresetBytes, 0);
    // Counts the fields that claim each byte, so a gap shows up as 0 and an overlap as 2 or more
    // in the single comparison at the end.
    for (const ChunkField& f : dirs.preset) {
        ASSERT_GE(offsetOf(f), 0);
        ASSERT_LE(offsetOf(f) + f.size, PresetRecord::kPresetBytes) << keyText(f);
        for (int32_t b = 0; b < f.size; ++b)
            ++owners[offsetOf(f) + b];
    }
    std::vector<int> expected(PresetRecord::kPresetBytes, 1);
    auto leaveOut = [&](int from, int n) {
        for (int b = from; b < from + n; ++b)
            expected[b] = 0;
    };
    leaveOut(1, 3);
    for (int i = 0; i < 4; ++i) {
        // Layers start at 304 and are 628 bytes apart. The first effect slot begins 60 bytes in,
        // and its name follows 2 header and 110 parameter bytes, at 172. The second slot lies 144
        // bytes further on.
        const int L = 304 + 628 * i;
        leaveOut(L + 43, 1);
        leaveOut(L + 172, 32);
        leaveOut(L + 172 + 144, 32);
    }
    leaveOut(3443, 1);
    EXPECT_EQ(owners, expected);
}

struct SectionCase {
    // Cut to 12 characters where the full key is longer. Effect type 10 appears as a colon, the
    // character after 9 in ASCII.
    const char* key; // as stored
    int32_t offset;
    int32_t size;
};

// Sections named by the stored key, with the offset and size the format fixes.
const SectionCase kSections[] = {
    {"PRESET_ENDIA", 0, 1},     {"PRESET_VERSI", 4, 4},     {"PRESET_PROP", 8, 52},
    {"OSC0", 60, 61},           {"OSC3", 60 + 3 * 61, 61},  {"LAY0_PROP", 304, 3},
    {"LAY0_SRCS", 307, 4},      {"LAY0_FILTER", 311, 17},   {"LAY0_AMP", 328, 14},
    {"LAY0_BB", 342, 5},        {"LAY0_EQ0", 348, 8},       {"LAY0_EQ1", 356, 8},
    {"LAY0_IFX0", 364, 2},      {"LAY0_IFX0_0", 366, 10},   {"LAY0_IFX0_:", 466, 10},
    {"LAY0_IFX1", 508, 2},      {"LAY0_IFX1_:", 610, 10},   {"LAY0_TG", 652, 52},
    {"LAY0_DLY", 704, 8},       {"LAY0_PORT", 712, 2},      {"LAY0_KEYZ", 714, 2},
    {"LAY0_ARP", 716, 172},     {"LAY0_LFO0", 888, 22},     {"LAY0_LFO1", 910, 22},
    {"LAY3_PROP", 304 + 3 * 628, 3}, {"LAY3_IFX1_5", 304 + 3 * 628 + 62 + 144 + 50, 10},
    {"LAY3_LFO1", 304 + 3 * 628 + 606, 22},
    {"MASTER_FLT", 2816, 4},    {"MASTER_DLY", 2820, 8},    {"MASTER_REV", 2828, 8},
    {"FILTER_MOD", 2836, 8},    {"AMP_MOD", 2844, 8},       {"VIBRATO", 2852, 3},
    {"PITCHBEND", 2855, 2},     {"PRESET_PORT", 2857, 2},   {"PRESET_MM0", 2859, 3},
    {"PRESET_MM9", 2886, 3},    {"PRESET_LFO0", 2889, 5},   {"PRESET_LFO1", 2894, 5},
    {"PRESET_ARP", 2899, 172},  {"PRESET_TG", 3071, 52},    {"PRESET_FX0", 3123, 2},
    {"PRESET_FX0_0", 3125, 10}, {"PRESET_FX0_:", 3225, 10}, {"PRESET_FX0_N", 3235, 32},
    {"PRESET_FX1", 3267, 2},    {"PRESET_FX1_:", 3369, 10}, {"PRESET_FX1_N", 3379, 32},
    {"FEATURE_M0", 3411, 7},    {"FEATURE_M3", 3432, 7},    {"OSC_MATRI0", 3439, 1},
    {"OSC_MATRI3", 3442, 1},    {"OUTPUT_EQ0", 3444, 8},    {"OUTPUT_EQ3", 3468, 8},
};

TEST_F(PresetRecordTest, SectionsSitAtTheirOffsets)
{
    for (const SectionCase& c : kSections) {
        SCOPED_TRACE(c.key);
        // Looks fields up by key, so this test does not depend on their order; the next one checks
        // that.
        const ChunkField* f = dirs.preset.find(c.key);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(offsetOf(*f), c.offset);
        EXPECT_EQ(f->size, c.size);
    }
}

TEST_F(PresetRecordTest, PresetDirectoryOrder)
{
    const char* expected[] = {"PRESET_ENDIA", "PRESET_VERSI", "PRESET_PROP", "OSC0", "OSC1", "OSC2", "OSC3",
                              "LAY0_PROP", "LAY0_SRCS", "LAY0_FILTER", "LAY0_AMP", "LAY0_BB", "LAY0_EQ0",
                              "LAY0_EQ1", "LAY0_IFX0", "LAY0_IFX0_0"};
    for (int i = 0; i < int(std::size(expected)); ++i)
        EXPECT_EQ(keyText(dirs.preset[i]), expected[i]) << i;
    // After each layer's second slot: glide, key zone, arpeggiator, trance gate, LFOs, delay.
    const char* layerTail[] = {"LAY0_IFX1_:", "LAY0_PORT", "LAY0_KEYZ", "LAY0_ARP", "LAY0_TG", "LAY0_LFO0",
                               "LAY0_LFO1", "LAY0_DLY", "LAY1_PROP"};
    // Seven entries come before the layers. Within a layer, 7 sections and 12 entries for the
    // first slot precede the second slot, whose twelfth entry therefore has index 30. The order is
    // not that of memory: the trance gate lies before the arpeggiator in the record but follows it
    // here.
    int at = 7 + 30;
    for (const char* k : layerTail)
        EXPECT_EQ(keyText(dirs.preset[at++]), k);
    EXPECT_EQ(keyText(dirs.preset[218]), "OUTPUT_EQ3");
}

TEST_F(PresetRecordTest, KeysAreCutToTwelveCharactersWithoutTerminator)
{
    struct Case {
        const ChunkDirectory* dir;
        const char* key;
    };
    const Case cases[] = {
        {&dirs.preset, "PRESET_FX1_:"}, {&dirs.preset, "PRESET_VERSI"}, {&dirs.preset, "PRESET_ENDIA"},
        {&dirs.preset, "LAY3_IFX1_:"},  {&dirs.effectSlot[1], "PRESET_FX_:"}, {&dirs.effectSlots, "PRESET_FX1_N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const ChunkField* f = c.dir->find(c.key);
        ASSERT_NE(f, nullptr);
        const size_t n = std::strlen(c.key);
        EXPECT_EQ(std::memcmp(f->key, c.key, n), 0);
        for (size_t i = n; i < kChunkKeySize; ++i)
            EXPECT_EQ(f->key[i], 0); // zero padded when shorter
    }
    // A key longer than 12 characters keeps its first 12; the next field starts right after.
    ChunkDirectory d;
    uint8_t byte = 0;
    // The key is formatted first and then cut. This one comes to exactly 12 characters, the
    // longest that fits whole.
    ASSERT_TRUE(d.add("PRESET_FX%d_%c", &byte, 1, 1, ':'));
    ASSERT_TRUE(d.add("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", &byte, 1));
    EXPECT_EQ(std::memcmp(d[0].key, "PRESET_FX1_:", 12), 0);
    EXPECT_EQ(std::memcmp(d[1].key, "ABCDEFGHIJKL", 12), 0);
    EXPECT_EQ(d.count(), 2);
}

TEST_F(PresetRecordTest, DirectoryIsBoundedTo256Fields)
{
    ChunkDirectory d;
    uint8_t byte = 0;
    for (int i = 0; i < ChunkDirectory::kCapacity; ++i)
        ASSERT_TRUE(d.add("K%d", &byte, 1, i));
    // A full directory refuses the field and keeps its count, so callers can tell from the result
    // that nothing was added.
    EXPECT_FALSE(d.add("K", &byte, 1));
    EXPECT_EQ(d.count(), ChunkDirectory::kCapacity);
    // Holds even with all 256 fields in use, so there is room for one more, empty entry behind the
    // last.
    EXPECT_EQ(d.end()->key[0], 0); // always ends with an empty key
}

TEST_F(PresetRecordTest, FileDirectoriesShareTheRecordBytes)
{
    ASSERT_EQ(dirs.arpeggiator.count(), 1);
    EXPECT_EQ(dirs.arpeggiator[0].data, dirs.preset.find("PRESET_ARP")->data);
    ASSERT_EQ(dirs.tranceGate.count(), 1);
    EXPECT_EQ(dirs.tranceGate[0].data, dirs.preset.find("PRESET_TG")->data);
    for (int slot = 0; slot < 2; ++slot) {
        const ChunkDirectory& d = dirs.effectSlot[slot];
        // One header, 11 parameter blocks and the name. The keys leave out the slot number, so
        // both slots use the same ones and differ only in the bytes they point to.
        ASSERT_EQ(d.count(), 13);
        EXPECT_EQ(keyText(d[0]), "PRESET_FX");
        EXPECT_EQ(keyText(d[11]), "PRESET_FX_:");
        EXPECT_EQ(keyText(d[12]), "PRESET_FX_N");
        EXPECT_EQ(offsetOf(d[0]), 3123 + 144 * slot);
        EXPECT_EQ(offsetOf(d[12]), 3235 + 144 * slot);
    }
    ASSERT_EQ(dirs.effectSlots.count(), 26);
    for (int i = 0; i < 26; ++i) {
        // Passes a stored key directly. PRESET_FX1_N fills all 12 characters, so find cannot count
        // on a terminator.
        const ChunkField* p = dirs.preset.find(dirs.effectSlots[i].key);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->data, dirs.effectSlots[i].data);
    }
}

TEST_F(PresetRecordTest, BankDefaults)
{
    record->setBankDefaults("Ilsom 2");
    const uint8_t* bank = record->bytes() + 3476;
    int16_t tuning, polyphony;
    // Copied out rather than read through a cast pointer, which keeps clear of alignment and
    // aliasing rules.
    std::memcpy(&tuning, bank, 2);
    std::memcpy(&polyphony, bank + 2, 2);
    EXPECT_EQ(tuning, 440);
    EXPECT_EQ(polyphony, 32);
    struct Byte {
        int index;
        uint8_t value;
    };
    const Byte bytes[] = {{4, 0}, {5, 0}, {6, 1}, {7, 1}, {8, 0}, {9, 0}, {10, 127}, {11, 42},
                          {12, 0}, {270, 0}, {282, 0}, {283, 1}, {284, 0}, {289, 0}};
    for (const Byte& b : bytes)
        EXPECT_EQ(bank[b.index], b.value) << b.index;
    // The name field runs from byte 206 to 269, which is 64 bytes, or 63 characters and a
    // terminator. The lock bytes start right after it at 270.
    EXPECT_STREQ(reinterpret_cast<const char*>(bank + 206), "Ilsom 2");
    // A name longer than the field keeps its terminator.
    record->setBankDefaults(std::string(100, 'x'));
    EXPECT_EQ(std::strlen(record->bank.skinName), 63u);
}

TEST_F(PresetRecordTest, ResetFxSlotsFillsEverySlotWithTheDefaultBlock)
{
    // A pattern other than zero shows both that the reset writes the zeros of the default block
    // and that it stops at the edges of the slots.
    std::memset(record->bytes(), 0x55, PresetRecord::kPresetBytes);
    record->resetFxSlots();
    const uint8_t* master1 = record->bytes() + 3123 + 144;
    EXPECT_EQ(master1[0], 0);
    EXPECT_EQ(master1[1], 0);
    const uint8_t type6[10] = {63, 63, 127, 4, 0, 127, 25, 64, 63, 0};
    // Skips the 2 header bytes and the blocks of types 0 to 5, which take 10 bytes each.
    EXPECT_EQ(std::memcmp(master1 + 2 + 60, type6, 10), 0);
    EXPECT_EQ(master1[2 + 100], 0);   // type 10 byte 0
    EXPECT_EQ(master1[2 + 101], 127); // type 10 byte 1
    for (int i = 0; i < 4; ++i) {
        const uint8_t* layerSlots = record->bytes() + 304 + 628 * i + 60;
        // Compares both slots of a layer, 2 * 144 = 288 bytes, with the two master slots, so all
        // ten slots must hold the same default.
        EXPECT_EQ(std::memcmp(layerSlots, record->bytes() + 3123, 288), 0) << i;
    }
    EXPECT_EQ(record->masterInsert[0].name[0], 0);
    EXPECT_EQ(record->bytes()[3122], 0x55); // the trance gate before the slots is untouched
    // The first byte behind the master slots: 3123 + 288 = 3411.
    EXPECT_EQ(record->bytes()[3411], 0x55);
}

TEST_F(PresetRecordTest, TerminateTextsBoundsEveryTextField)
{
    // Leaves no zero byte anywhere, so each length below depends on the terminator that
    // terminateTexts writes into the last byte of a field.
    std::memset(record->bytes(), 'a', sizeof(PresetRecord));
    record->terminateTexts();
    EXPECT_EQ(record->prop.name[23], 0);
    EXPECT_EQ(std::strlen(record->prop.name), 23u);
    EXPECT_EQ(std::strlen(record->bank.skinName), 63u);
    EXPECT_EQ(std::strlen(record->masterInsert[1].name), 31u);
    EXPECT_EQ(record->prop.presetVolume, 'a'); // values beside the texts are untouched
    // The view has to stop at the field width of 32 by itself, as no zero follows the name here.
    EXPECT_EQ(record->oscNameView(2).size(), 32u); // a full oscillator name needs no terminator
}

} // namespace
} // namespace orvan
