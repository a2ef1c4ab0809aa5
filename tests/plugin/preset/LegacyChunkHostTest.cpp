// Old fixed preset and bank records through the built plug-in, as a host hands them over: as
// its chunk and inside a program file; cut and damaged ones leave the current sound playing.

#include "LegacyRecordWriter.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/ChunkEntry.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetRecord.h"
#include "tools/testhost/Plugin.h"
#include "tools/testhost/ProgramFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvan {
namespace {

using testhost::Plugin;
using test::LegacyRecordWriter;

// Loads the plug-in and leaves it resumed, since the tests here render notes. On failure the
// message is reported and null is returned, which the callers assert on.
std::unique_ptr<Plugin> loadOrvan()
{
    std::string error;
    auto plugin = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    EXPECT_TRUE(plugin) << error;
    if (plugin) {
        plugin->setSampleRate(44100);
        plugin->setBlockSize(256);
        plugin->resume();
    }
    return plugin;
}

// The record behind a chunk the plug-in handed out.
std::unique_ptr<PresetRecord> recordOf(const std::vector<uint8_t>& chunk)
{
    auto r = std::make_unique<PresetRecord>();
    ChunkDirectories dirs;
    dirs.build(*r);
    // With nothing behind the header there are no entries to walk, and the record stays as it was
    // created.
    if (chunk.size() > size_t(kChunkEntriesOffset)) {
        // The same entries are walked twice, once for each directory. Keys a directory does not
        // know are skipped, so each pass picks out its own sections.
        readChunkEntries(dirs.preset, chunk.data() + kChunkEntriesOffset, chunk.data() + chunk.size());
        readChunkEntries(dirs.bank, chunk.data() + kChunkEntriesOffset, chunk.data() + chunk.size());
    }
    return r;
}

void putBigEndian(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    // The highest byte comes first: 0x02020000 is stored as 02 02 00 00.
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
}

// A program ("FPCh") or bank ("FBCh") file in chunk form around the chunk.
std::vector<uint8_t> programFile(const std::vector<uint8_t>& chunk, bool preset)
{
    // Both headers end with the four-byte chunk length, so it sits at byte 56 in a program file
    // and at byte 156 in a bank file.
    const size_t header = preset ? 60 : 160;
    std::vector<uint8_t> f(header, 0);
    std::memcpy(&f[0], "CcnK", 4);
    std::memcpy(&f[8], preset ? "FPCh" : "FBCh", 4);
    putBigEndian(f, 12, 1);
    std::memcpy(&f[16], "ORVA", 4);
    putBigEndian(f, 20, 0x02020000);
    putBigEndian(f, 24, preset ? 36 : 1);
    // This field counts parameters in a program file and programs in a bank file.
    putBigEndian(f, header - 4, uint32_t(chunk.size()));
    // The file's size field leaves out the first eight bytes, the magic and the field itself. A
    // preset record of 1356 bytes gives 60 - 8 + 1356 = 1408.
    putBigEndian(f, 4, uint32_t(header - 8 + chunk.size()));
    f.insert(f.end(), chunk.begin(), chunk.end());
    return f;
}

double rms(const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    // An empty buffer counts as silence instead of dividing by zero.
    return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
}

// A key played on the instance, then released and left to fade.
double playNote(Plugin& p)
{
    p.noteOn(0, 60, 100);
    // Only the first channel is measured, over 0.3 seconds while the key is held.
    const double level = rms(p.renderSeconds(0.3)[0]);
    p.noteOff(0, 60);
    // The tail is rendered and thrown away, so that it does not add to the level of the next note
    // on the same instance.
    p.renderSeconds(1.5);
    return level;
}

// The initial preset in the old layout: what a fresh instance plays, renamed, written by an
// earlier version; a bank's tuning and polyphony stored in the other byte order.
std::vector<uint8_t> legacyOfInitial(const PresetRecord& initial, bool bank)
{
    LegacyRecordWriter w(bank);
    test::writeLegacyFrom(w, initial, bank);
    // The field is zeroed over its full length, so nothing of the initial preset's name can remain
    // behind the new one.
    for (int n = 0; n < legacy::kNameBytes; ++n)
        w.byte(legacy::kName + n, 0);
    w.text(legacy::kName, "Old Keys");
    if (bank)
        w.word(legacy::kBankTuning, 0xB801).word(legacy::kBankPolyphony, 0x2000);
    return w.bytes();
}

TEST(LegacyChunkThroughHost, PresetsAndBanksLoadAsChunksAndFromProgramFiles)
{
    auto fresh = loadOrvan();
    ASSERT_TRUE(fresh);
    const auto initial = recordOf(fresh->getChunk(false));
    const double initialLevel = playNote(*fresh);
    // The later checks compare with half of this level, which would mean little if the fresh
    // instance were silent.
    ASSERT_GT(initialLevel, 0.001);

    for (bool bank : {false, true})
        for (bool inFile : {false, true}) {
            SCOPED_TRACE(std::string(bank ? "bank" : "preset") + (inFile ? " in a program file" : " as a chunk"));
            const std::vector<uint8_t> record = legacyOfInitial(*initial, bank);
            // Each combination gets a new instance, so a name or sound left by an earlier load
            // cannot make a later one pass.
            auto p = loadOrvan();
            ASSERT_TRUE(p);
            std::vector<uint8_t> chunk = record;
            if (inFile) {
                const testhost::ProgramFile file = testhost::readProgramFile(programFile(record, !bank));
                ASSERT_EQ(file.preset, !bank);
                chunk = file.chunk;
            }
            EXPECT_EQ(p->setChunk(chunk, !bank), intptr_t(record.size()));
            EXPECT_EQ(p->programName(), "Old Keys");

            const auto got = recordOf(p->getChunk(false));
            EXPECT_EQ(got->version, PresetRecord::kVersionCurrent) << "marked 2000, then upgraded";
            // Only bytes copied straight from the old record are compared; those the import
            // computes are covered in LegacyImportTest.
            for (const test::MappedByte& m : test::legacyByteMapping(bank))
                EXPECT_EQ(got->bytes()[m.record], initial->bytes()[m.record]) << "record byte " << m.record;
            // These hold for a preset as well: it carries no bank properties, so the instance
            // keeps its defaults.
            EXPECT_EQ(got->bank.tuning, 440);
            EXPECT_EQ(got->bank.polyphony, 32);
            EXPECT_STREQ(got->oscName(0), initial->oscName(0));
            EXPECT_GT(playNote(*p), initialLevel * 0.5) << "the old preset plays";
            EXPECT_TRUE(p->violations().empty());
        }
}

TEST(LegacyChunkThroughHost, CutAndDamagedRecordsLeaveTheCurrentPresetPlaying)
{
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    const std::vector<uint8_t> good = legacyOfInitial(*recordOf(p->getChunk(false)), true);
    // A good record is loaded first. Its name differs from that of a fresh instance, so a fall
    // back to the initial preset would show.
    p->setChunk(good, false);
    ASSERT_EQ(p->programName(), "Old Keys");
    const std::unique_ptr<PresetRecord> before = recordOf(p->getChunk(false));
    const double level = playNote(*p);
    ASSERT_GT(level, 0.001);

    auto cut = [](std::vector<uint8_t> v, size_t n) { v.resize(n); return v; };
    std::vector<uint8_t> unknownVersion = good;
    // The import accepts versions 14 to 18.
    unknownVersion[size_t(legacy::kVersion)] = 99;
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
        bool isPreset;
    };
    // A preset record needs 1356 bytes and a bank record 1772, so 1355 and 1771 are one short. The
    // 1356-byte case is complete as a preset but too short for the bank it is offered as.
    const Case cases[] = {
        {"an empty chunk", {}, true},
        {"a preset cut short", cut(good, 1355), true},
        {"a bank cut short", cut(good, 1771), false},
        {"a preset record handed over as a bank", cut(good, 1356), false},
        {"a record of an unknown version", unknownVersion, false},
        {"bytes of something else", std::vector<uint8_t>(3000, 0x42), true},
    };
    // One instance goes through all cases without being reloaded, so damage done by one case also
    // shows in those after it.
    for (const Case& c : cases)
        for (bool inFile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inFile ? " in a program file" : " as a chunk"));
            std::vector<uint8_t> chunk = c.chunk;
            if (inFile)
                chunk = testhost::readProgramFile(programFile(c.chunk, c.isPreset)).chunk;
            // A refused chunk still reports its full length; the refusal shows only in the
            // unchanged name, record and sound.
            EXPECT_EQ(p->setChunk(chunk, c.isPreset), intptr_t(c.chunk.size()));
            EXPECT_EQ(p->programName(), "Old Keys");
            const auto after = recordOf(p->getChunk(false));
            EXPECT_EQ(std::memcmp(after.get(), before.get(), sizeof(PresetRecord)), 0) << "the record is untouched";
            EXPECT_GT(playNote(*p), level * 0.5) << "the current preset still plays";
        }
    EXPECT_TRUE(p->violations().empty());
}

} // namespace
} // namespace orvan
