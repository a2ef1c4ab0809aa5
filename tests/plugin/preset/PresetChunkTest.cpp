/*
 * Tests saving a preset record as a binary chunk and loading it back. An Instance bundles a
 * record, the directories that point into it, a writer, a reader and a FakeHooks that notes the
 * reader's calls. The usual path is that fillStable prepares a sender, write or buildChunk turns
 * it into bytes, a second Instance reads them, and the two records are compared. Most tests bend
 * one thing at a time, such as a left-out entry, an older version, a swapped byte order or a
 * section lock, and check what the load makes of it.
 */
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/ChunkEntry.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetChunkReader.h"
#include "plugin/model/PresetRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace orvan {
namespace {

// Records what the reader asks of the instance.
struct FakeHooks : ChunkLoadHooks {
    // The round trip test compares this log with one exact sequence, so a new push_back in a hook
    // changes what that test sees. The slot and skin hooks stay out of it for that reason.
    std::vector<std::string> calls;
    // Names listed here make loadSampleSet report failure. That alone does not take the source
    // away from a slot: slotsWithoutSource is a separate switch, and a test that wants both
    // effects has to fill both.
    std::set<std::string> missingSets;
    std::set<int> slotsWithoutSource;
    // The lookup is exact, upper and lower case included. fillStable stores "Dark", so without
    // that entry a bank round trip would end with the fallback skin name.
    std::set<std::string> installedSkins{"Ilsom 2", "Dark"};
    std::vector<std::string> loadedNames;
    std::vector<int8_t> playerModes;
    // Minus one tells "never imported" apart from an import of zero bytes.
    int32_t legacySize = -1;
    // applyPreset copies locked into this while it runs, because the lock has been released again
    // by the time a test can look.
    bool lockedDuringApply = false;
    bool locked = false;

    void lockAudio() override { calls.push_back("lock"); locked = true; }
    void unlockAudio() override { calls.push_back("unlock"); locked = false; }
    void resetVoiceState() override { calls.push_back("resetVoiceState"); }
    void importLegacyPreset(const uint8_t*, int32_t size, bool) override
    {
        calls.push_back("legacy");
        legacySize = size;
    }
    void unloadSampleSet(int) override {}
    bool loadSampleSet(int, const char* name) override
    {
        loadedNames.emplace_back(name);
        return missingSets.count(name) == 0;
    }
    bool slotHasSource(int slot) override { return slotsWithoutSource.count(slot) == 0; }
    void setSlotPlayerMode(int, int8_t value) override { playerModes.push_back(value); }
    bool skinInstalled(std::string_view base) override { return installedSkins.count(std::string(base)) != 0; }
    void applyPreset() override { calls.push_back("apply"); lockedDuringApply = locked; }
    void resetNotes(bool) override { calls.push_back("resetNotes"); }
    void bindParameters() override { calls.push_back("bind"); }
};

// A different run of bytes on every call.
void countingRandom(uint8_t* out, int32_t n)
{
    // The counter lives on between calls, so byte 0 is 1 after the first call and 2 after the
    // second. It is 8 bits wide, so the runs repeat after 256 calls.
    static uint8_t calls = 0;
    ++calls;
    for (int32_t i = 0; i < n; ++i)
        out[i] = uint8_t(i + calls);
}

// A record that reading leaves unchanged: current version, every layer fed by a slot, texts
// terminated, curve within range.
void fillStable(PresetRecord& r, uint32_t seed)
{
    // A given seed yields the same bytes each time, so a test can rebuild a record by filling it
    // again. Noise in all fields makes a dropped or misplaced byte show up in a comparison. The
    // fixed values below must come after this fill, which would overwrite them.
    std::mt19937 gen(seed);
    for (size_t i = 0; i < sizeof(PresetRecord); ++i)
        r.bytes()[i] = uint8_t(gen());
    r.endian = 0;
    std::memset(r.spare1, 0, sizeof(r.spare1)); // bytes no entry carries
    r.spare3443 = 0;
    r.version = PresetRecord::kVersionCurrent;
    for (int i = 0; i < 4; ++i) {
        std::memset(r.oscName(i), 0, PresetRecord::kOscNameSize);
        std::snprintf(r.oscName(i), PresetRecord::kOscNameSize, "Set%d/Piano", i);
        LayerSection& l = r.layer[i];
        // Layer i is fed by slot i alone. With four used layers none is switched off for lack of
        // sources, and none is the single used layer whose sections would move to the preset
        // level.
        for (int j = 0; j < 4; ++j)
            l.srcs[j] = int8_t(i == j);
        // A nonzero value here would make reading clear amp[6].
        l.amp[7] = 0;
        l.spare43 = 0;
        // The preset directory has no entry for the names of the layer slots. Noise left here
        // would never reach the receiver and the whole-record comparisons would fail.
        std::memset(l.insert[0].name, 0, 32);
        std::memset(l.insert[1].name, 0, 32);
    }
    r.terminateTexts();
    r.bank.velocityCurve = 3;
    std::strcpy(r.bank.skinName, "Dark");
    // A lock makes a preset load keep the receiver's own section, so tests start with all of them
    // off and switch on the one they need.
    std::memset(r.bank.sectionLocks, 0, sizeof(r.bank.sectionLocks));
    std::memset(r.bank.moduleBytes, 0, sizeof(r.bank.moduleBytes));
}

struct Instance {
    // The directories hold addresses inside this record. Assigning a new value to *record keeps
    // them valid, but pointing record at another object would leave dirs referring to the old one.
    std::unique_ptr<PresetRecord> record = std::make_unique<PresetRecord>();
    ChunkDirectories dirs;
    FakeHooks hooks;
    ChunkLoadResults results{};
    PresetChunk chunk;
    // Built at the end of the constructor, once the directories exist, and declared last so that
    // it is destroyed before the record, directories, hooks and results it was given.
    std::unique_ptr<PresetChunkReader> reader;

    Instance()
    {
        record->clear();
        record->setBankDefaults("Ilsom 2");
        dirs.build(*record);
        reader = std::make_unique<PresetChunkReader>(*record, dirs, hooks, results);
    }
    std::vector<uint8_t> write(bool isPreset)
    {
        // The size is the return value and the address comes back through out. Copying the bytes
        // lets a test keep the results of two writes by the same chunk object side by side.
        void* out = nullptr;
        const int32_t n = chunk.write(*record, dirs, isPreset, &out, &countingRandom);
        const uint8_t* p = static_cast<const uint8_t*>(out);
        return std::vector<uint8_t>(p, p + n);
    }
    int32_t read(const std::vector<uint8_t>& bytes, bool isPreset)
    {
        return reader->read(bytes.data(), int32_t(bytes.size()), isPreset);
    }
};

// A chunk built entry by entry from a record, leaving out some keys and adding others.
std::vector<uint8_t> buildChunk(Instance& from, bool isPreset, const std::set<std::string>& skip,
                                const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {})
{
    // Goes around PresetChunk::write, which resets the endian byte to 0; here the record's bytes
    // go in as they are. The frame is the same: 16 bytes of magic, 256 bytes that stay zero
    // instead of random, then the entries from byte 272.
    ChunkDirectory d;
    auto copy = [&](const ChunkDirectory& src) {
        // A key of 12 characters is stored without a terminator, so both strnlen and the %.12s
        // format must stop at 12. A plain %s would run on past the key.
        for (const ChunkField& f : src)
            if (skip.count(std::string(f.key, strnlen(f.key, 12))) == 0)
                d.add("%.12s", f.data, f.size, f.key);
    };
    // The directory keeps only the address of the data, so the bytes need an owner that lives
    // until the entries are written. When the outer vector grows, the inner vectors are moved and
    // their buffers stay where they are.
    std::vector<std::vector<uint8_t>> extraData;
    for (const auto& [key, bytes] : extra) {
        extraData.push_back(bytes);
        d.add("%s", extraData.back().data(), int32_t(bytes.size()), key.c_str());
    }
    // The extras are already in the directory at this point, so they come before the record's own
    // entries and a lookup meets them first.
    copy(from.dirs.preset);
    if (!isPreset)
        copy(from.dirs.bank);
    // The buffer starts out zero, so the last 16 bytes, which no entry reaches, serve as the end
    // record.
    std::vector<uint8_t> out(size_t(chunkEntriesSize(d) + kChunkOverhead), 0);
    std::memcpy(out.data(), isPreset ? kPresetChunkMagic : kBankChunkMagic, 16);
    writeChunkEntries(out.data() + 272, out.size() - 272, d);
    return out;
}

TEST(PresetChunkTest, ChunkSizesFollowTheDirectories)
{
    // An entry is a 16-byte header plus its data padded to a multiple of 16. The 290 bank bytes
    // pad to 304, so a bank chunk is 16 + 304 = 320 bytes longer: 8800 + 320 = 9120.
    Instance a;
    EXPECT_EQ(presetChunkSize(a.dirs, true), 8800);  // 288 + 219 entries
    EXPECT_EQ(presetChunkSize(a.dirs, false), 9120); // + 16 + 304 for the bank properties
    EXPECT_EQ(a.chunk.write(*a.record, a.dirs, true, nullptr), 8800); // a size query
    EXPECT_EQ(a.chunk.data(), nullptr);
}

TEST(PresetChunkTest, WrittenChunkLayout)
{
    for (bool isPreset : {true, false}) {
        SCOPED_TRACE(isPreset ? "preset" : "bank");
        Instance a;
        fillStable(*a.record, 7);
        // A stray value, to show that write resets the marker in the record itself. The entry
        // comparison below relies on this, as it reads the record after the write.
        a.record->endian = 5;
        const std::vector<uint8_t> c = a.write(isPreset);
        ASSERT_EQ(c.size(), isPreset ? 8800u : 9120u);
        EXPECT_EQ(a.record->endian, 0);
        EXPECT_EQ(std::memcmp(c.data(), isPreset ? "ORVAN2 Preset\0\0\0" : "ORVAN2 Bank\0\0\0\0\0", 16), 0);
        // Walk the entries: keys in directory order, data as in the record, padding zero.
        size_t at = 272;
        std::vector<const ChunkField*> fields;
        for (const ChunkField& f : a.dirs.preset)
            fields.push_back(&f);
        if (!isPreset)
            fields.push_back(&a.dirs.bank[0]);
        for (const ChunkField* f : fields) {
            ASSERT_EQ(std::memcmp(&c[at], f->key, 12), 0) << std::string(f->key, strnlen(f->key, 12));
            int32_t size;
            std::memcpy(&size, &c[at + 12], 4);
            ASSERT_EQ(size, f->size);
            EXPECT_EQ(std::memcmp(&c[at + 16], f->data, size_t(size)), 0);
            // The 52 bytes of PRESET_PROP, for example, are followed by 12 zero bytes to reach 64.
            for (size_t p = at + 16 + size_t(size); p < at + 16 + size_t(paddedChunkSize(size)); ++p)
                ASSERT_EQ(c[p], 0);
            at += 16 + size_t(paddedChunkSize(size));
        }
        ASSERT_EQ(at + 16, c.size());
        for (size_t p = at; p < c.size(); ++p)
            EXPECT_EQ(c[p], 0); // the end record
    }
}

TEST(PresetChunkTest, WritingTwiceChangesOnlyTheRandomBytes)
{
    Instance a;
    fillStable(*a.record, 3);
    const std::vector<uint8_t> one = a.write(true);
    const std::vector<uint8_t> two = a.write(true);
    // Bytes 16 to 271 come from countingRandom, whose runs differ between calls. From 272 on the
    // output depends on the record alone.
    EXPECT_NE(std::memcmp(&one[16], &two[16], 256), 0);
    EXPECT_EQ(std::memcmp(&one[272], &two[272], one.size() - 272), 0);
    // The default source fills all 256 bytes.
    std::vector<uint8_t> r(258, 0xCC);
    // Only the middle 256 of the 258 bytes are handed over; the 0xCC on either side would reveal a
    // write outside them.
    fillChunkRandomBytes(r.data() + 1, 256);
    EXPECT_EQ(r[0], 0xCC);
    EXPECT_EQ(r[257], 0xCC);
}

TEST(PresetChunkTest, RoundTripGivesBackTheRecord)
{
    for (bool isPreset : {true, false}) {
        SCOPED_TRACE(isPreset ? "preset" : "bank");
        Instance a, b;
        fillStable(*a.record, 11);
        const std::vector<uint8_t> c = a.write(isPreset);
        // With this lock on, a preset load would keep b's own arpeggiator and the comparison of
        // the preset bytes would fail.
        b.record->bank.sectionLocks[kLockArpeggiator] = 0;
        // Differs from the sender's "Dark", so the checks can tell whether the load touched the
        // bank properties.
        std::strcpy(b.record->bank.skinName, "Ilsom 2");
        EXPECT_EQ(b.read(c, isPreset), int32_t(c.size()));
        EXPECT_EQ(std::memcmp(a.record->bytes(), b.record->bytes(), PresetRecord::kPresetBytes), 0);
        if (!isPreset)
            EXPECT_EQ(std::memcmp(&a.record->bank, &b.record->bank, sizeof(BankPropSection)), 0);
        else
            EXPECT_STREQ(b.record->bank.skinName, "Ilsom 2"); // a preset leaves the bank alone
        // The preset has to be applied while audio is locked, and the parameters are bound only
        // after the lock has been released.
        const std::vector<std::string> order = {"lock", "resetVoiceState", "apply", "resetNotes", "unlock", "bind"};
        EXPECT_EQ(b.hooks.calls, order);
        EXPECT_TRUE(b.hooks.lockedDuringApply);
        EXPECT_EQ(b.results.sampleSetReferences, 4);
        EXPECT_EQ(b.results.missingSampleSets, 0);
        EXPECT_EQ(b.hooks.loadedNames, (std::vector<std::string>{"Set0/Piano", "Set1/Piano", "Set2/Piano", "Set3/Piano"}));
        ASSERT_EQ(b.hooks.playerModes.size(), 4u);
        EXPECT_EQ(b.hooks.playerModes[2], a.record->osc[2][2]);
    }
}

TEST(PresetChunkTest, ForeignByteOrderIsRepaired)
{
    for (bool isPreset : {true, false}) {
        SCOPED_TRACE(isPreset ? "preset" : "bank");
        Instance a, b;
        fillStable(*a.record, 5);
        // Both values change when their bytes are swapped, so a missed repair is visible: 442 is
        // 0x01BA and would read as 0xBA01.
        a.record->bank.tuning = 442;
        a.record->bank.polyphony = 64;
        // What a big-endian writer stores: every multi-byte field swapped, endian byte set.
        PresetRecord big = *a.record;
        big.endian = 1;
        big.version = int32_t(__builtin_bswap32(uint32_t(big.version)));
        big.prop.value28 = int32_t(__builtin_bswap32(uint32_t(big.prop.value28)));
        // The swap is done on the unsigned type and cast back. It has to cover the output bands as
        // well as both bands of each layer, since the reader repairs them all.
        auto swapBand = [](EqBandSection& band) {
            for (int16_t& v : band.values)
                v = int16_t(__builtin_bswap16(uint16_t(v)));
        };
        for (EqBandSection& band : big.outputEq)
            swapBand(band);
        for (LayerSection& l : big.layer)
            for (EqBandSection& band : l.eq)
                swapBand(band);
        big.bank.tuning = int16_t(__builtin_bswap16(uint16_t(big.bank.tuning)));
        big.bank.polyphony = int16_t(__builtin_bswap16(uint16_t(big.bank.polyphony)));
        *a.record = big;
        // write would reset the endian byte to 0 and the swapped values would then be taken as
        // native, so the chunk is built by hand.
        std::vector<uint8_t> c = buildChunk(a, isPreset, {});
        // 2200 is 8 * 256 + 152, or 0x0898, with the high byte first. The offset skips the
        // 272-byte head, the 32-byte PRESET_ENDIA entry and the 16-byte header of PRESET_VERSI.
        const uint8_t version[4] = {0x00, 0x00, 0x08, 0x98};
        EXPECT_EQ(std::memcmp(&c[272 + 32 + 16], version, 4), 0);
        b.read(c, isPreset);
        EXPECT_EQ(b.record->version, 2200);
        // Filling again with the same seed undoes the swaps and gives the native values to expect.
        // The endian byte is then set to 1 because the load keeps the marker it read.
        fillStable(*a.record, 5);
        a.record->endian = 1;
        EXPECT_EQ(std::memcmp(a.record->bytes(), b.record->bytes(), PresetRecord::kPresetBytes), 0);
        if (!isPreset) {
            EXPECT_EQ(b.record->bank.tuning, 442);
            EXPECT_EQ(b.record->bank.polyphony, 64);
        }
    }
}

TEST(PresetChunkTest, MissingAndExtraEntries)
{
    Instance a;
    fillStable(*a.record, 9);
    struct Case {
        const char* what;
        std::set<std::string> skip;
        std::function<void(const PresetRecord& got, const PresetRecord& sent)> check;
    };
    const Case cases[] = {
        {"no trance gate: cleared", {"PRESET_TG"},
         [](const PresetRecord& got, const PresetRecord&) {
             for (int8_t b : got.tranceGate)
                 ASSERT_EQ(b, 0);
         }},
        {"no master slot 0 header: default header", {"PRESET_FX0"},
         [](const PresetRecord& got, const PresetRecord& sent) {
             EXPECT_EQ(got.masterInsert[0].header[0], 0);
             EXPECT_EQ(got.masterInsert[0].header[1], 0);
             // Leaving out PRESET_FX0 drops the header entry alone. PRESET_FX0_0 and the other
             // blocks have keys of their own and must still load.
             EXPECT_EQ(std::memcmp(got.masterInsert[0].params, sent.masterInsert[0].params, 110), 0);
         }},
        {"no type 3 block of master slot 1: default block", {"PRESET_FX1_3"},
         [](const PresetRecord& got, const PresetRecord&) {
             EXPECT_EQ(std::memcmp(got.masterInsert[1].params[3], kDefaultEffectBlock.params[3], 10), 0);
         }},
        {"no version: treated as version 0 and upgraded", {"PRESET_VERSI"},
         [](const PresetRecord& got, const PresetRecord& sent) {
             EXPECT_EQ(got.version, 2200);
             // The upgrade works in 8 bits, so the expected value is cut the same way: a stored
             // 200 gives 200 * 8 + 8 = 1608, which is 72 modulo 256.
             EXPECT_EQ(uint8_t(got.tranceGate[37]), uint8_t(uint8_t(sent.tranceGate[37]) * 8 + 8));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance b;
        b.read(buildChunk(a, true, c.skip), true);
        c.check(*b.record, *a.record);
    }
    // An entry no section has loads as if absent.
    Instance b, plain;
    // PRESET_TG2 begins with a real key and stands ahead of it in the chunk. A lookup that matched
    // on the prefix would load its 3 bytes as the trance gate.
    b.read(buildChunk(a, true, {}, {{"NO_SUCH_KEY", std::vector<uint8_t>(40, 0x77)}, {"PRESET_TG2", {1, 2, 3}}}), true);
    plain.read(buildChunk(a, true, {}), true);
    EXPECT_EQ(std::memcmp(b.record->bytes(), plain.record->bytes(), sizeof(PresetRecord)), 0);
}

TEST(PresetChunkTest, VersionUpgrades)
{
    // Version 0 takes two steps, first the gate length and then the LFO byte. Version 2000 takes
    // only the second, so its gate length of 3 stays 3. Other versions pass through with their
    // number unchanged.
    struct Case {
        int32_t version;
        int8_t gateLength;
        int8_t lfoShape;
        int32_t wantVersion;
        int8_t wantGateLength;
        int8_t wantLfoByte6;
    };
    const Case cases[] = {
        {0, 3, 6, 2200, 32, 0},    // 3 * 8 + 8; then the 2000 step
        {0, 31, 1, 2200, 0, 50},   // 31 * 8 + 8 = 256 wraps to 0 (8-bit)
        {2000, 3, 6, 2200, 3, 0},  // random-shape LFOs lose byte 6
        {2000, 3, 5, 2200, 3, 50},
        {2200, 3, 6, 2200, 3, 50}, // current: nothing
        {1999, 3, 6, 1999, 3, 50}, // unknown: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Instance a, b;
        fillStable(*a.record, 1);
        a.record->version = c.version;
        // Byte 37 is upgraded in the preset's gate and in the gates of the layers, so both places
        // are set and checked.
        a.record->tranceGate[37] = c.gateLength;
        a.record->layer[1].tranceGate[37] = c.gateLength;
        // Shape 6 loses byte 6 in the upgrade from 2000, while shapes 1 and 5 keep it. The 50
        // below makes the loss visible.
        a.record->layer[2].lfo[1][0] = c.lfoShape;
        a.record->layer[2].lfo[1][6] = 50;
        b.read(a.write(true), true);
        EXPECT_EQ(b.record->version, c.wantVersion);
        EXPECT_EQ(b.record->tranceGate[37], c.wantGateLength);
        EXPECT_EQ(b.record->layer[1].tranceGate[37], c.wantGateLength);
        EXPECT_EQ(b.record->layer[2].lfo[1][6], c.wantLfoByte6);
    }
}

// Each lock keeps its sections for a preset; a bank ignores the locks.
TEST(PresetChunkTest, LockedSectionsSurviveAPresetButNotABank)
{
    struct Section {
        int32_t offset;
        int32_t size;
    };
    struct Case {
        // Counted from the start of the bank properties at record byte 3476, so lock byte 270 is
        // record byte 3746.
        int lockByte; // within BANK_PROP
        // Lock byte 278 is tested by bit: 3 has bit 0 set and locks, 2 has only bit 1 set and does
        // not.
        int8_t value;
        std::vector<Section> kept;
    };
    const Case cases[] = {
        {270, 1, {{2852, 3}, {2855, 2}, {8 + 34, 1}}},
        {271, 1, {{2857, 2}}},
        {272, 1, {{2859, 30}, {2889, 10}}},
        {273, 1, {{2899, 172}}},
        {274, 1, {{3071, 52}}},
        {275, 1, {{3123, 288}}},
        {276, 1, {{3444, 32}}},
        {277, 1, {{2844, 8}}},
        {278, 3, {{2816, 4}}},
        {279, 1, {{2820, 8}}},
        {280, 1, {{2828, 8}}},
        {281, 1, {{2836, 8}}},
        {278, 2, {}}, // bit 1 (switched off) is no lock
    };
    for (const Case& c : cases) {
        for (bool isPreset : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.lockByte << (isPreset ? " preset" : " bank"));
            Instance sender, b;
            fillStable(*sender.record, 21);
            fillStable(*b.record, 22);
            // Clears lock bytes 270 to 281 before one is set, so each case shows the effect of a
            // single lock.
            std::memset(b.record->bytes() + 3476 + 270, 0, 12);
            b.record->bytes()[3476 + c.lockByte] = uint8_t(c.value);
            // The sender carries the same lock, so a bank chunk brings it along too, and its
            // sections must still be replaced.
            sender.record->bytes()[3476 + c.lockByte] = uint8_t(c.value);
            const std::unique_ptr<PresetRecord> before = std::make_unique<PresetRecord>(*b.record);
            b.read(sender.write(isPreset), isPreset);
            // A mask with 1 for each byte that must survive from before the load. For a bank the
            // kept sections are written as 0, which means that the sender's bytes are expected
            // everywhere.
            std::vector<uint8_t> fromBefore(PresetRecord::kPresetBytes, 0);
            for (const Section& s : c.kept)
                std::memset(&fromBefore[size_t(s.offset)], isPreset ? 1 : 0, size_t(s.size));
            // Starts behind the endian byte and the version, which take up the first 8 bytes.
            for (int32_t i = 8; i < PresetRecord::kPresetBytes; ++i) {
                const uint8_t want = fromBefore[size_t(i)] ? before->bytes()[i] : sender.record->bytes()[i];
                ASSERT_EQ(b.record->bytes()[i], want) << "byte " << i;
            }
        }
    }
}

TEST(PresetChunkTest, PresetLoadKeepsBankPropertiesButClearsBrowserTexts)
{
    Instance a, b;
    fillStable(*a.record, 4);
    fillStable(*b.record, 8);
    const BankPropSection before = b.record->bank;
    b.read(a.write(true), true);
    const uint8_t* got = reinterpret_cast<const uint8_t*>(&b.record->bank);
    const uint8_t* was = reinterpret_cast<const uint8_t*>(&before);
    // The cleared range is 192 bytes long and ends right before the skin name, which starts at
    // byte 206 and must be kept.
    for (int i = 0; i < 290; ++i)
        ASSERT_EQ(got[i], (i >= 14 && i <= 205) ? 0 : was[i]) << i;
}

TEST(PresetChunkTest, SingleUsedLayerMovesToThePresetLevel)
{
    Instance a;
    fillStable(*a.record, 31);
    PresetRecord& r = *a.record;
    for (int i = 0; i < 4; ++i)
        std::memset(r.layer[i].srcs, 0, 4);
    r.layer[2].srcs[1] = 1; // the only used layer
    r.layer[2].keyZone[0] = 40;
    r.layer[2].keyZone[1] = 60;
    // Byte 32 is the switch of this section. On in the layer and off at the preset level is the
    // combination that moves the section up and then switches the layer's copy off.
    r.layer[2].arpeggiator[32] = 1;
    r.arpeggiator[32] = 0;
    r.layer[2].portamento[0] = 1;
    r.portamento[0] = 1; // already on at the preset level: the layer keeps its own
    // Slot 1 is set up to move, while slot 0 is off on both levels and must stay as it was. Each
    // slot is decided separately.
    r.layer[2].insert[1].header[0] = 1;
    r.masterInsert[1].header[0] = 0;
    r.layer[2].insert[0].header[0] = 0;
    r.masterInsert[0].header[0] = 0;
    r.layer[2].tranceGate[32] = 1;
    r.tranceGate[32] = 0;
    r.layer[2].delay[0] = 1;
    r.masterDelay[0] = 0;

    Instance b;
    b.read(a.write(true), true);
    const PresetRecord& g = *b.record;
    const LayerSection& L = g.layer[2];
    // The key zone of 40 to 60 opens to the full range of 0 to 127 for the only used layer.
    EXPECT_EQ(L.keyZone[0], 0);
    EXPECT_EQ(L.keyZone[1], 127);
    EXPECT_EQ(std::memcmp(g.arpeggiator + 33, r.layer[2].arpeggiator + 33, 172 - 33), 0);
    EXPECT_EQ(g.arpeggiator[32], 1);
    EXPECT_EQ(L.arpeggiator[32], 0);
    EXPECT_EQ(std::memcmp(g.portamento, r.portamento, 2), 0);
    EXPECT_EQ(L.portamento[0], 1);
    // The 110 bytes are the parameter blocks of 11 effect types with 10 bytes each.
    EXPECT_EQ(std::memcmp(&g.masterInsert[1].params, &r.layer[2].insert[1].params, 110), 0);
    EXPECT_EQ(g.masterInsert[1].header[0], 1);
    EXPECT_EQ(L.insert[1].header[0], 0);
    EXPECT_EQ(std::memcmp(&g.masterInsert[0], &r.masterInsert[0], 144), 0); // both off: untouched
    EXPECT_EQ(g.tranceGate[32], 1);
    EXPECT_EQ(L.tranceGate[32], 0);
    EXPECT_EQ(std::memcmp(g.masterDelay + 1, r.layer[2].delay + 1, 7), 0);
    EXPECT_EQ(L.delay[0], 0);
    for (int i : {0, 1, 3})
        EXPECT_EQ(g.layer[i].prop[0], 0); // layers without sources are off

    // With two used layers nothing moves.
    r.layer[0].srcs[0] = 1;
    Instance c;
    c.read(a.write(true), true);
    EXPECT_EQ(c.record->layer[2].arpeggiator[32], 1);
    EXPECT_EQ(c.record->layer[2].keyZone[0], 40);
}

TEST(PresetChunkTest, SampleSetNamesAndSources)
{
    // A name counts as a reference when it has a folder and a set name and the folder is not OSC,
    // in capitals or small letters. "Factory/" and "Factory/-" name no set, so they load as "ROM/"
    // and are not counted.
    struct Case {
        const char* name;
        const char* loadedAs;
        int references;
    };
    const Case cases[] = {
        {"Factory/Piano", "Factory/Piano", 1},
        {"Factory/", "ROM/", 0},
        {"Factory/-", "ROM/", 0},
        {"OSC/Saw", "OSC/Saw", 0},
        {"osc/Square", "osc/Square", 0},
        {"NoSlash", "NoSlash", 0},
        {"", "", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ/12345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ/12345", 1}, // 32 characters, no terminator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance a, b;
        fillStable(*a.record, 2);
        // Fills the field with the letter A so that anything left behind the terminator shows up
        // in the check for zeros below.
        std::memset(a.record->oscName(1), 0x41, PresetRecord::kOscNameSize);
        // A name of 32 characters would need 33 bytes with its terminator; the limit of 32 drops
        // the terminator and leaves the following byte alone.
        std::memcpy(a.record->oscName(1), c.name, std::min<size_t>(std::strlen(c.name) + 1, 32));
        b.read(a.write(true), true);
        EXPECT_EQ(b.hooks.loadedNames[1], c.loadedAs);
        // The other three slots still hold their "Set/Piano" names and give 3 references.
        EXPECT_EQ(b.results.sampleSetReferences, 3 + c.references);
        const size_t n = std::strlen(c.loadedAs);
        for (size_t i = n; i < 32; ++i)
            ASSERT_EQ(b.record->oscName(1)[i], 0) << i; // cleared after the name
        EXPECT_EQ(b.record->osc[1][35], a.record->osc[1][35]); // the byte after the name is kept
    }

    // A set that fails to load counts as missing; a slot left without a source feeds no layer,
    // and a layer left without sources is switched off.
    Instance a, b;
    // Layer 0 draws on slots 0 and 3, layer 3 on slot 3 only. When slot 3 has no source, layer 0
    // goes on with slot 0 and layer 3 is left with nothing.
    fillStable(*a.record, 2);
    a.record->layer[0].srcs[3] = 1;
    a.record->layer[3].prop[0] = 1;
    b.hooks.missingSets = {"Set3/Piano"};
    b.hooks.slotsWithoutSource = {3};
    b.read(a.write(true), true);
    EXPECT_EQ(b.results.missingSampleSets, 1);
    EXPECT_EQ(b.record->layer[0].srcs[3], 0);
    EXPECT_EQ(b.record->layer[0].srcs[0], 1);
    EXPECT_EQ(b.record->layer[3].prop[0], 0);
}

TEST(PresetChunkTest, AmpByte7ClearsByte6OfUsedLayers)
{
    Instance a, b;
    // Layers 1 and 2 differ only in whether amp[7] is set, so the check on layer 2 shows that byte
    // 6 is not cleared without it.
    fillStable(*a.record, 6);
    a.record->layer[1].amp[7] = 1;
    a.record->layer[1].amp[6] = 99;
    a.record->layer[2].amp[6] = 99;
    b.read(a.write(true), true);
    EXPECT_EQ(b.record->layer[1].amp[6], 0);
    EXPECT_EQ(b.record->layer[2].amp[6], 99);
}

TEST(PresetChunkTest, BankSkinNameIsCheckedAndKeptInsideTheSkinsFolder)
{
    // The check looks for the base name, but an accepted name is kept whole: "Packs/Dark.osk" is
    // looked up as "Dark" and stays "Packs/Dark.osk". A refused name is replaced by "ilsom 2".
    struct Case {
        const char* skin;
        const char* result;
    };
    const Case cases[] = {
        {"Dark", "Dark"},
        {"Dark.osk", "Dark.osk"},        // the base loses its package extension
        {"Packs/Dark.osk", "Packs/Dark.osk"},
        {"C:Dark", "C:Dark"},
        {"Missing", "ilsom 2"},
        {"", "ilsom 2"},
        {"../Dark", "ilsom 2"},          // would climb out of the skins folder
        {"Packs/../../Dark.osk", "ilsom 2"},
        {"/tmp/Dark.osk", "ilsom 2"},
        {"Packs\\Dark.osk", "ilsom 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        Instance a, b;
        fillStable(*a.record, 12);
        std::memset(a.record->bank.skinName, 0, 64);
        std::strcpy(a.record->bank.skinName, c.skin);
        // Has to be a bank, because a preset load leaves the skin name alone.
        b.read(a.write(false), false);
        EXPECT_STREQ(b.record->bank.skinName, c.result);
    }
}

TEST(PresetChunkTest, TextsAndTheVelocityCurveAreBounded)
{
    struct Case {
        int8_t curve;
        int8_t want;
    };
    // The curve is held between -10 and 10, so 11 becomes 10 and -128 becomes -10.
    const Case cases[] = {{0, 0}, {10, 10}, {-10, -10}, {11, 10}, {127, 10}, {-128, -10}};
    for (const Case& c : cases) {
        Instance a, b;
        fillStable(*a.record, 13);
        a.record->bank.velocityCurve = c.curve;
        std::memset(a.record->prop.name, 'n', 24);
        std::memset(a.record->bank.skinName, 'x', 64);
        // The cut name of 63 letters must count as installed, or the load would put the fallback
        // name in its place and the length check would fail.
        b.hooks.installedSkins.insert(std::string(63, 'x'));
        b.read(a.write(false), false);
        EXPECT_EQ(b.record->bank.velocityCurve, c.want) << int(c.curve);
        EXPECT_EQ(std::strlen(b.record->prop.name), 23u);
        EXPECT_EQ(std::strlen(b.record->bank.skinName), 63u);
    }
}

TEST(PresetChunkTest, ChunksWithoutTheMagicGoToTheLegacyImport)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool isPreset;
    };
    const Case cases[] = {
        {"shorter than a magic", {'O', 'R', 'V'}, false},
        {"garbage", std::vector<uint8_t>(1356, 0x42), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance b;
        // Set beforehand so that the check at the end can show that the record was cleared.
        b.record->layer[0].srcs[0] = 1;
        EXPECT_EQ(b.read(c.bytes, c.isPreset), int32_t(c.bytes.size()));
        // The fake import writes nothing to the record, so the checks below see what the reader
        // itself left there: cleared data, default effect slots and the current version.
        EXPECT_EQ(b.hooks.legacySize, int32_t(c.bytes.size()));
        EXPECT_EQ(b.record->version, 2200); // the cleared record upgraded
        EXPECT_EQ(std::memcmp(&b.record->masterInsert[1], &kDefaultEffectBlock, 144), 0);
        EXPECT_EQ(b.record->layer[0].srcs[0], 0);
    }
    // A chunk that ends early still loads what it carries; a null pointer changes nothing.
    Instance a, b;
    fillStable(*a.record, 14);
    std::vector<uint8_t> c = a.write(true);
    // Keeps the head, the entries for endian byte, version and properties, and 40 bytes of OSC0,
    // which are its header and 24 of its 61 data bytes. An entry cut short like this counts as
    // absent, so osc[0] stays zero.
    c.resize(272 + 32 + 32 + 80 + 40);
    b.read(c, true);
    EXPECT_EQ(std::memcmp(&b.record->prop, &a.record->prop, sizeof(PresetPropSection)), 0);
    EXPECT_EQ(b.record->osc[0][0], 0);
    // The size of 100 is ignored when there is no data: the result is 0 and the properties loaded
    // before remain.
    EXPECT_EQ(b.reader->read(nullptr, 100, true), 0);
    EXPECT_EQ(std::memcmp(&b.record->prop, &a.record->prop, sizeof(PresetPropSection)), 0);
}

} // namespace
} // namespace orvan
