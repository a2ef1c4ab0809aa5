// Old fixed preset, bank and pattern records into the preset record: the mapping row by row
// for each old version, the byte-order heuristics, the step codes, the expansion check and the
// records that are refused.

#include "LegacyRecordWriter.h"
#include "plugin/model/PresetRecord.h"
#include "engine/synth/InitialPreset.h"
#include "plugin/legacy/LegacyImport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvan {
namespace {

using test::LegacyRecordWriter;

// The base names that installed() reports as present. The importer receives that function by
// address, so the set has to live outside the tests. It is normally empty, which makes any
// expansion count as missing.
std::set<std::string> gInstalled;
bool installed(const char* base) { return gInstalled.count(base) != 0; }

// What the chunk reader hands over: a cleared preset part with the effect defaults; a preset
// keeps the bank properties, so they carry values here.
std::unique_ptr<PresetRecord> startRecord()
{
    auto r = std::make_unique<PresetRecord>();
    r->clear();
    r->setBankDefaults("Ilsom 2");
    r->resetFxSlots();
    return r;
}

// Reads a signed word, low byte first. A swapped 440 (bytes 01 B8) therefore reads as 0xB801, a
// negative number well outside the accepted tuning range.
int16_t word(const std::vector<uint8_t>& w, int at) { return int16_t(uint16_t(w[size_t(at)] | w[size_t(at) + 1] << 8)); }
void swapWord(std::vector<uint8_t>& w, int at) { std::swap(w[size_t(at)], w[size_t(at) + 1]); }

// The old parameter byte that feeds byte n of an insert block of this type.
int insertSource(int type, int n)
{
    // For type 2, bytes 2 to 4 come from one place further on, so old byte 2 is unused and old
    // byte 5 feeds both 4 and 5. For types 4 and 5, bytes 3 and 4 change places. Otherwise the
    // order is kept.
    if (type == 2 && n >= 2 && n <= 4)
        return n + 1;
    if ((type == 4 || type == 5) && (n == 3 || n == 4))
        return 7 - n;
    return n;
}

void expectInsert(InsertSlotSection& slot, const std::vector<uint8_t>& w, int at)
{
    slot.header[0] = int8_t(w[size_t(at)]);
    slot.header[1] = int8_t(w[size_t(at) + 1]);
    // The type is read as signed, so 0xFF is -1. A type outside 0 to 10 is still copied to the
    // header but has no parameter block, and the blocks keep their starting values.
    const int type = int8_t(w[size_t(at) + 1]);
    if (type >= 0 && type < 11)
        for (int n = 0; n < 6; ++n)
            slot.params[type][n] = int8_t(w[size_t(at + 2 + insertSource(type, n))]);
}

void expectSteps(int8_t* steps, const std::vector<uint8_t>& w, int codes, int velocities)
{
    // A step code has its top bit set when the step is on, the octave plus 2 in bits 4 to 6 and an
    // index into this table in the low four bits. 0x87 gives gate 64 and octave -2. The last gate,
    // 128, wraps to -128 in a signed byte.
    static const int kGates[16] = {11, 16, 21, 32, 43, 48, 53, 64, 75, 80, 85, 96, 107, 112, 117, 128};
    for (int s = 0; s < 16; ++s) {
        const uint8_t c = w[size_t(codes + s)];
        if (c & 0x80) {
            steps[4 * s] = int8_t(kGates[c & 15]);
            steps[4 * s + 1] = int8_t(((c >> 4) & 7) - 2);
        }
        // The velocity is copied for steps that are off as well; only gate and octave depend on
        // the top bit.
        steps[4 * s + 3] = int8_t(w[size_t(velocities + s)]);
    }
}

void setBand(EqBandSection& b, int on, int kind, int x, int y, int z)
{
    // The casts are needed because brace initialisation does not accept an int variable for a
    // narrower field.
    b = {{int8_t(on), int8_t(kind)}, {int16_t(x), int16_t(y), int16_t(z)}};
}

// The record the format says an old record becomes, built step by step from its description.
std::unique_ptr<PresetRecord> expectedImport(std::vector<uint8_t> w, bool bank)
{
    // A tuning outside 390 to 490 is taken as a sign of the other byte order. Polyphony is swapped
    // along with it, as its own value is not tested. w is a copy, so these repairs do not reach
    // the caller's bytes.
    if (bank && (word(w, 1356) < 390 || word(w, 1356) > 490)) {
        swapWord(w, 1356);
        swapWord(w, 1358);
    }
    // The word at 1092 decides for the one at 1098 too. 0xC800 reads as negative and is swapped to
    // 200, and 0xD8FF then becomes 0xFFD8, which is -40.
    if (word(w, 1092) < 30 || word(w, 1092) > 400) {
        swapWord(w, 1092);
        swapWord(w, 1098);
    }
    // A stored 0 is replaced by 20, which the factor of 100 further down turns into 2000.
    if (w[1095] == 0)
        w[1095] = 20;
    const int version = w[909];
    for (int i = 0; i < 4; ++i) {
        // The four layers take 164 bytes each from 252, so the last one ends at 908, just before
        // the version byte at 909.
        const int b = 252 + 164 * i;
        if (version == 14)
            for (int j : {88, 89})
                w[size_t(b + j)] = uint8_t(int8_t(float(int8_t(w[size_t(b + j)])) * 0.12618296f));
        // Byte 45 is the type of the layer's insert and byte 51 its last parameter, so up to
        // version 15 that parameter is dropped for type 0. The master insert gets the same
        // treatment below at 1047 and 1053.
        if (version <= 15 && w[size_t(b + 45)] == 0)
            w[size_t(b + 51)] = 0;
        if (version <= 17)
            w[size_t(b + 23)] = 0;
    }
    if (version <= 15 && w[1047] == 0)
        w[1053] = 0;
    if (version <= 16)
        for (int i = 0; i < 4; ++i)
            w[size_t(1190 + i)] = 0;

    auto r = startRecord();
    // A bank replaces the bank properties completely, so the defaults from startRecord must not
    // shine through. A preset keeps them.
    if (bank)
        std::memset(&r->bank, 0, sizeof r->bank);
    // The mapping reads the repaired bytes, so the swaps and version rules above have to come
    // first.
    for (const test::MappedByte& m : test::legacyByteMapping(bank))
        r->bytes()[m.record] = w[size_t(m.legacy)];
    for (const test::MappedText& t : test::legacyTextMapping(bank)) {
        // The length is limited by the old field, which may have no terminator, and by the
        // characters the new field takes. No terminator is copied; the bytes behind the text are
        // expected to be zero already.
        const size_t n = std::min(strnlen(reinterpret_cast<const char*>(&w[size_t(t.legacy)]), size_t(t.legacyBytes)), size_t(t.chars));
        std::memcpy(r->bytes() + t.record, &w[size_t(t.legacy)], n);
    }
    r->prop.value28 = 2000;
    for (int i = 0; i < 4; ++i) {
        const int b = 252 + 164 * i;
        LayerSection& l = r->layer[i];
        for (EqBandSection& band : l.eq)
            setBand(band, 0, 5, 2000, 0, 64);
        expectInsert(l.insert[0], w, b + 44);
        // The stored value counts from zero in units of eight: 3 gives 3 * 8 + 8 = 32.
        l.tranceGate[37] = int8_t(uint8_t(w[size_t(b + 57)] * 8 + 8));
        l.arpeggiator[41] = 2;
        expectSteps(&l.arpeggiator[42], w, b + 116, b + 132);
        // Old patterns have 16 steps and the new section has 32. In the layers the second half
        // gets gate 32 and velocity 127; the preset's own arpeggiator below does not get this
        // fill.
        for (int s = 16; s < 32; ++s) {
            l.arpeggiator[42 + 4 * s] = 32;
            l.arpeggiator[42 + 4 * s + 3] = 127;
        }
    }
    r->arpeggiator[41] = 2;
    expectSteps(&r->arpeggiator[42], w, 1014, 1030);
    r->tranceGate[37] = int8_t(uint8_t(w[1079] * 8 + 8));
    expectInsert(r->masterInsert[0], w, 1046);
    // Both middle bands get this value, but only the first of them takes the word at 1098; the
    // second has 0 there.
    const int mid = int8_t(w[1095]) * 100;
    setBand(r->outputEq[0], 1, 6, word(w, 1092), int8_t(w[1094]), 64);
    setBand(r->outputEq[1], 1, 5, mid, word(w, 1098), 64);
    setBand(r->outputEq[2], 1, 5, mid, 0, 64);
    setBand(r->outputEq[3], 1, 7, int8_t(w[1096]) * 100, int8_t(w[1097]), 127);
    r->version = 2000;
    return r;
}

void expectSameRecord(const PresetRecord& got, const PresetRecord& want)
{
    // Up to eight differences are reported instead of stopping at the first, since a shifted field
    // usually shows as a run of bytes.
    int reported = 0;
    for (size_t i = 0; i < sizeof(PresetRecord) && reported < 8; ++i)
        if (got.bytes()[i] != want.bytes()[i]) {
            ADD_FAILURE() << "record byte " << i << ": " << int(int8_t(got.bytes()[i])) << ", want "
                          << int(int8_t(want.bytes()[i]));
            ++reported;
        }
}

// Every old byte holds a value of its own (never 0, so texts run to their limits), then the
// fields a case sets.
LegacyRecordWriter patterned(bool bank, int version)
{
    LegacyRecordWriter w(bank, version);
    // Neighbouring bytes differ and values run from 1 to 253, repeating only after 253 bytes:
    // offsets 0, 1 and 7 hold 1, 38 and 7. A field read from a nearby wrong offset therefore
    // shows.
    for (size_t o = 0; o < w.bytes().size(); ++o)
        w.bytes()[o] = uint8_t(1 + (o * 37) % 253);
    // The pattern has overwritten the version given to the constructor, so it is set again.
    w.byte(legacy::kVersion, version);
    // A name left here would be looked up among the installed expansions and, with none installed,
    // the import would end as MissingExpansion.
    for (int n = 0; n < legacy::kExpansionNameBytes; ++n)
        w.byte(legacy::kExpansionName + n, 0);
    // Both the EQ words and the bank's tuning are plausible in this byte order, so nothing is
    // swapped unless a case stores them the other way round.
    w.word(legacy::kEqLowGain, 200).word(legacy::kEqMidGain, -40);
    if (bank)
        w.word(legacy::kBankTuning, 440).word(legacy::kBankPolyphony, 32);
    return w;
}

TEST(LegacyImport, RecordsOfEveryVersionMapAsTheLayoutSays)
{
    struct Case {
        int version;
        bool bank;
        bool swappedTuning, swappedEq, midFrequencyZero;
        int insertTypes[4];
        int masterType;
    };
    // Versions 14 to 18 all occur. The types 11 and -1 have no parameter block, and the cases up
    // to version 15 include inserts of type 0, whose last parameter is cleared.
    const Case cases[] = {
        {14, false, false, false, false, {0, 2, 4, 5}, 0},
        {15, true, true, false, true, {0, 2, 4, 5}, 0},
        {15, false, false, true, false, {1, 0, 11, -1}, 3},
        {16, true, false, true, true, {0, 6, 10, 2}, 0},
        {17, false, false, false, true, {0, 3, 7, 5}, 4},
        {18, true, true, true, false, {0, 2, 4, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.bank ? " bank" : " preset"));
        LegacyRecordWriter w = patterned(c.bank, c.version);
        for (int i = 0; i < 4; ++i)
            w.layer(i, legacy::kLayerInsertType, c.insertTypes[i]);
        w.byte(legacy::kMasterInsert + 1, c.masterType);
        // The pattern has no zero bytes, so the eight-character name needs its terminator written
        // at position 8.
        w.text(legacy::kName, "Old Keys").byte(legacy::kName + 8, 0);
        if (c.swappedTuning)
            w.word(legacy::kBankTuning, 0xB801).word(legacy::kBankPolyphony, 0x2000);
        if (c.swappedEq)
            w.word(legacy::kEqLowGain, 0xC800).word(legacy::kEqMidGain, 0xD8FF);
        if (c.midFrequencyZero)
            w.byte(legacy::kEqMidFrequency, 0);

        auto got = startRecord();
        // 442 differs from the default of 440, so an import that reset the bank properties would
        // be noticed.
        if (!c.bank)
            got->bank.tuning = 442; // a preset leaves the bank properties alone
        auto want = expectedImport(w.bytes(), c.bank);
        if (!c.bank)
            want->bank.tuning = 442;
        LegacyImportReport report;
        ASSERT_EQ(importLegacyRecord(*got, w.bytes().data(), int32_t(w.bytes().size()), c.bank == false, &installed, report),
                  LegacyImportResult::Imported);
        expectSameRecord(*got, *want);
        EXPECT_STREQ(got->prop.name, "Old Keys");
        if (c.bank) {
            // These numbers are written out and do not come from expectedImport, so the byte-order
            // repair is also checked apart from it.
            EXPECT_EQ(got->bank.tuning, 440);
            EXPECT_EQ(got->bank.polyphony, 32);
        }
        EXPECT_EQ(got->outputEq[0].values[0], 200);
        EXPECT_EQ(got->outputEq[1].values[1], -40);
    }
}

// The values the format names as examples, each from a record that differs in one field.
TEST(LegacyImport, NamedExamplesConvert)
{
    struct Case {
        const char* what;
        int version;
        int32_t offset;
        int value;
        size_t recordOffset;
        int want;
    };
    const size_t layerArp = offsetof(PresetRecord, layer) + offsetof(LayerSection, arpeggiator);
    const size_t layerLfo = offsetof(PresetRecord, layer) + offsetof(LayerSection, lfo);
    const size_t presetArp = offsetof(PresetRecord, arpeggiator);
    // A step takes four bytes from offset 42 of the arpeggiator section, so the octave of the
    // second step is at 42 + 4 + 1 = 47. In 0xB7 the octave bits hold 3, which gives 3 - 2 = 1. An
    // LFO takes 22 bytes, so the second one's pitch is at 22 + 16.
    const Case cases[] = {
        {"step code 0x87: gate", 18, legacy::layerBase(0) + legacy::kLayerArpCodes, 0x87, layerArp + 42, 64},
        {"step code 0x87: octave", 18, legacy::layerBase(0) + legacy::kLayerArpCodes, 0x87, layerArp + 43, -2},
        {"step code 0xB7: octave", 18, legacy::layerBase(0) + legacy::kLayerArpCodes + 1, 0xB7, layerArp + 47, 1},
        {"step code 0x8F: the longest gate", 18, legacy::kArpCodes + 2, 0x8F, presetArp + 42 + 8, -128},
        {"step code off", 18, legacy::kArpCodes, 0x37, presetArp + 42, 0},
        {"version 14 LFO pitch", 14, legacy::layerBase(0) + legacy::kLayerLfoPitch, 100, layerLfo + 16, 12},
        {"version 14 LFO pitch, negative", 14, legacy::layerBase(0) + legacy::kLayerLfoPitch + 1, -100, layerLfo + 22 + 16, -12},
        {"version 15 LFO pitch", 15, legacy::layerBase(0) + legacy::kLayerLfoPitch, 100, layerLfo + 16, 100},
        {"gate length 3 eighths", 18, legacy::kGateLength, 3, offsetof(PresetRecord, tranceGate) + 37, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LegacyRecordWriter w(false, c.version);
        w.byte(c.offset, c.value);
        auto r = startRecord();
        LegacyImportReport report;
        ASSERT_EQ(importLegacyRecord(*r, w.bytes().data(), int32_t(w.bytes().size()), true, &installed, report),
                  LegacyImportResult::Imported);
        EXPECT_EQ(int8_t(r->bytes()[c.recordOffset]), c.want);
    }
}

TEST(LegacyImport, CutAndUnknownRecordsAreRefusedUntouched)
{
    const std::vector<uint8_t> preset = LegacyRecordWriter(false).bytes();
    const std::vector<uint8_t> bank = LegacyRecordWriter(true).bytes();
    // Resizing also lengthens: a preset brought to 4000 bytes has zeros after the record.
    auto cut = [](std::vector<uint8_t> v, size_t n) { v.resize(n); return v; };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool isPreset;
        bool accepted;
    };
    // The length is a minimum, not an exact match. This is why a bank record is accepted as a
    // preset, while a preset record is too short for a bank.
    const Case cases[] = {
        {"empty", {}, true, false},
        {"a preset cut by one byte", cut(preset, 1355), true, false},
        {"a bank cut by one byte", cut(bank, 1771), false, false},
        {"a preset record handed over as a bank", preset, false, false},
        {"version 13", LegacyRecordWriter(false, 13).bytes(), true, false},
        {"version 19", LegacyRecordWriter(true, 19).bytes(), false, false},
        {"version 0", LegacyRecordWriter(false, 0).bytes(), true, false},
        {"a bank record handed over as a preset", bank, true, true},
        {"a preset with bytes after it", cut(preset, 4000), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = startRecord();
        // The record gets content of its own first, so one that was cleared and then refused would
        // differ from the copy taken next.
        std::strcpy(r->prop.name, "Current");
        const auto before = std::make_unique<PresetRecord>(*r);
        LegacyImportReport report;
        const uint8_t* data = c.bytes.empty() ? nullptr : c.bytes.data();
        // The quick check and the import must agree on each case.
        EXPECT_EQ(isLegacyRecord(data, int32_t(c.bytes.size()), c.isPreset), c.accepted);
        const LegacyImportResult result = importLegacyRecord(*r, data, int32_t(c.bytes.size()), c.isPreset, &installed, report);
        if (!c.accepted) {
            EXPECT_EQ(result, LegacyImportResult::Refused);
            EXPECT_EQ(std::memcmp(r.get(), before.get(), sizeof(PresetRecord)), 0);
        } else {
            EXPECT_EQ(result, LegacyImportResult::Imported);
            EXPECT_EQ(r->version, 2000);
        }
    }
}

TEST(LegacyImport, APresetNeedingAMissingExpansionBecomesTheInitialPreset)
{
    gInstalled = {"Strings", "STR"};
    struct Case {
        const char* text;
        bool bank;
        LegacyImportResult result;
    };
    // Only the base name is looked up: folder or volume prefix and extension are dropped, so
    // "Lib/STR" asks for "STR". The whole name must match, so "Strings2" is missing although
    // "Strings" is installed.
    const Case cases[] = {
        {"Strings.orp", false, LegacyImportResult::Imported},
        {"Lib/STR", true, LegacyImportResult::Imported},
        {"Vol:Strings", false, LegacyImportResult::Imported},
        {"Brass.orp", false, LegacyImportResult::MissingExpansion},
        {"Lib/Strings2", true, LegacyImportResult::MissingExpansion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LegacyRecordWriter w(c.bank);
        w.text(legacy::kName, "Needs more").text(legacy::kExpansionName, c.text);
        if (c.bank)
            w.word(legacy::kBankTuning, 0xBA01).word(legacy::kBankPolyphony, 0x1000).text(legacy::kBankSkinName, "Dark");
        auto r = startRecord();
        LegacyImportReport report;
        ASSERT_EQ(importLegacyRecord(*r, w.bytes().data(), int32_t(w.bytes().size()), !c.bank, &installed, report), c.result);
        if (c.result == LegacyImportResult::Imported) {
            EXPECT_STREQ(r->prop.name, "Needs more");
            continue;
        }
        // The report keeps the text as the record has it, with folder and extension.
        EXPECT_STREQ(report.expansionName, c.text);
        auto initial = startRecord();
        fillInitialPreset(*initial);
        // Only the preset part is compared, because a bank has loaded its own properties behind
        // it.
        EXPECT_EQ(std::memcmp(r.get(), initial.get(), PresetRecord::kPresetBytes), 0) << "the initial preset stands in";
        if (c.bank) {
            // The bank's own properties still load, byte order repaired.
            EXPECT_EQ(r->bank.tuning, 442);
            EXPECT_EQ(r->bank.polyphony, 16);
            EXPECT_STREQ(r->bank.skinName, "Dark");
        }
    }
    // The set is shared by the whole file, and the other tests expect nothing to be installed.
    gInstalled.clear();
}

TEST(LegacyImport, PatternRecordsOfOldArpeggiatorAndGateFiles)
{
    // The 40 bytes hold eight bytes of settings, sixteen step codes from 8 and sixteen velocities
    // from 24.
    std::vector<uint8_t> arp(40);
    for (size_t i = 0; i < arp.size(); ++i)
        arp[i] = uint8_t(i + 1);
    arp[8] = 0x87;
    arp[9] = 0xF0;
    arp[10] = 0x7F; // off
    int8_t section[172];
    // The filler tells bytes that were cleared or written from bytes that were never touched.
    std::memset(section, 0x55, sizeof section);
    EXPECT_FALSE(importLegacyArpPattern(section, arp.data(), 39));
    EXPECT_EQ(section[0], 0x55) << "a cut record leaves the section";
    ASSERT_TRUE(importLegacyArpPattern(section, arp.data(), 40));
    // The first two settings go to 32 and 33 and the next four to 35 to 38. Byte 39 is 0 here
    // because the 40-byte record has no strum.
    const int8_t head[] = {1, 2, 0, 3, 4, 5, 6, 0, 0, 2};
    EXPECT_EQ(std::memcmp(&section[32], head, sizeof head), 0);
    // 0x87 gives gate 64 and octave -2, 0xF0 gives gate 11 and octave 7 - 2 = 5, and 0x7F is off
    // but keeps its velocity of 27.
    const int8_t steps[] = {64, -2, 0, 25, 11, 5, 0, 26, 0, 0, 0, 27};
    EXPECT_EQ(std::memcmp(&section[42], steps, sizeof steps), 0);
    EXPECT_EQ(section[42 + 4 * 15 + 3], 40) << "the last velocity";
    EXPECT_EQ(section[42 + 4 * 16 + 3], 0) << "steps after the sixteenth stay cleared";
    EXPECT_EQ(section[0], 0) << "the name is cleared";
    arp.push_back(99);
    ASSERT_TRUE(importLegacyArpPattern(section, arp.data(), 41));
    EXPECT_EQ(section[39], 99) << "a byte after the record is the strum";

    std::vector<uint8_t> gate(16);
    for (size_t i = 0; i < gate.size(); ++i)
        gate[i] = uint8_t(i + 1);
    gate[5] = 3;
    int8_t tg[52];
    std::memset(tg, 0x55, sizeof tg);
    EXPECT_FALSE(importLegacyGatePattern(tg, gate.data(), 15));
    EXPECT_EQ(tg[0], 0x55);
    ASSERT_TRUE(importLegacyGatePattern(tg, gate.data(), 16));
    // Byte 5 holds 3 and becomes 3 * 8 + 8 = 32. Byte 7, with value 8, is not carried over, and
    // the last eight bytes move to 41 to 48. The comparison runs to the end of the 52-byte
    // section.
    const int8_t want[] = {1, 2, 3, 4, 5, 32, 7, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&tg[32], want, sizeof want), 0);
    EXPECT_EQ(tg[0], 0);
}

} // namespace
} // namespace orvan
