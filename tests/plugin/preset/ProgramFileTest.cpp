/*
 * Saves presets as program files, loads them back, and feeds hand-damaged copies to the loader and
 * to the in-memory checker. Effects that count and record their chunk calls take the synth's
 * place, so a refused file can be told from one that was handed over. Each test works in its own
 * temporary directory, and most start by filling a record from a seed, saving it and reading the
 * raw bytes back. Their offsets rest on one layout, a 60-byte header followed by an 8800-byte
 * chunk; the bank test builds its file by hand with a 160-byte header instead.
 */
#include "ChunkEffect.h"
#include "plugin/ProgramFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

using test::ChunkEffect;

// The saver writes these three values into the header at offsets 16, 20 and 24, where the first
// test reads them back.
constexpr ProgramFileIdentity kIdentity = {{'O', 'R', 'V', 'A'}, 0x02020000u, 36};
// The loader is given only the four letters. The array has no terminator, so it can be compared as
// four bytes but not used as a string.
constexpr char kId[4] = {'O', 'R', 'V', 'A'};

struct ProgramFileTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and holds the real directory name afterwards.
        std::string pattern = ::testing::TempDir() + "fxpXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string path(const char* name) const { return dir + "/" + name; }

    // A file that cannot be opened gives an empty vector instead of an error, so callers have to
    // check the size or the contents.
    static std::vector<uint8_t> readFile(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::string& p, const std::vector<uint8_t>& bytes)
    {
        // Opening truncates, so a name reused in a loop holds only the current case's bytes. The
        // unnamed stream closes at the end of the statement, which puts the file on disk before a
        // load follows.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The order is whatever readdir gives, so comparing the result with a fixed list is reliable
    // only while at most one name is expected.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        closedir(d);
        return names;
    }
};

uint32_t bigEndianAt(const std::vector<uint8_t>& b, size_t at)
{
    // The bytes 43 63 6E 4B give 0x43636E4B. Each shifted byte is widened to unsigned first,
    // because a byte of 0x80 or more shifted by 24 would not fit a signed int.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The generator's sequence is fixed by the standard, so the same seed gives the same preset on
// each run.
void fillPreset(PresetRecord& r, uint32_t seed)
{
    std::mt19937 gen(seed);
    // The first 8 bytes keep what the record already held; the random fill covers the rest of the
    // preset part.
    for (int i = 8; i < PresetRecord::kPresetBytes; ++i)
        r.bytes()[i] = uint8_t(gen());
    // This and the lines below have to follow the random fill, which would otherwise overwrite the
    // version and the name.
    r.version = PresetRecord::kVersionCurrent;
    std::memset(r.prop.name, 0, sizeof(r.prop.name));
    std::strcpy(r.prop.name, "Warm Pad");
    for (int i = 0; i < 4; ++i)
        std::memset(r.layer[i].srcs, 1, 4);
}

TEST_F(ProgramFileTest, HeaderFieldsAreBigEndianAsWritten)
{
    ChunkEffect a;
    fillPreset(*a.record, 1);
    // The header's name field spans offsets 28 to 55. These 23 characters end at 50, which leaves
    // five bytes that must be zero.
    std::strcpy(a.record->prop.name, "A name of exactly 23 ch");
    ASSERT_TRUE(saveProgramFile(a, kIdentity, path("p.fxp").c_str()));
    const std::vector<uint8_t> f = readFile(path("p.fxp"));
    ASSERT_EQ(f.size(), 60u + 8800u);
    // The length at offset 4 counts what follows it: the file has 8860 bytes, less the first 8
    // gives 8852, which is 8800 + 52.
    struct Field {
        size_t offset;
        uint32_t value;
    };
    const Field fields[] = {
        {0, 0x43636E4B},  // "CcnK"
        {4, 8800 + 52},   // the bytes after this field
        {8, 0x46504368},  // "FPCh"
        {12, 1},          // format version
        {16, 0x4F525641}, // "ORVA"
        {20, 0x02020000}, // 2.2.0.0
        {24, 36},         // parameters
        {56, 8800},       // chunk size
    };
    for (const Field& x : fields)
        EXPECT_EQ(bigEndianAt(f, x.offset), x.value) << x.offset;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[28])), "A name of exactly 23 ch");
    for (size_t i = 28 + 23; i < 56; ++i)
        EXPECT_EQ(f[i], 0) << i;
    EXPECT_EQ(std::memcmp(&f[60], "ORVAN2 Preset", 13), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"p.fxp"}); // no temporary left behind
}

TEST_F(ProgramFileTest, SavedFileLoadsBackIntoAnotherInstance)
{
    ChunkEffect a, b;
    fillPreset(*a.record, 2);
    ASSERT_TRUE(saveProgramFile(a, kIdentity, path("p.fxp").c_str()));
    // A program name in the header that differs from the chunk's: the chunk's counts.
    std::vector<uint8_t> f = readFile(path("p.fxp"));
    // Eleven bytes take in the terminator and stay inside the name field, so the chunk size at
    // offset 56 is not disturbed.
    std::memcpy(&f[28], "Other name\0", 11);
    writeFile(path("renamed.fxp"), f);
    b.record->bank.sectionLocks[kLockArpeggiator] = 1; // a preset load honours locks
    // A marker in the locked section: if the load ignored the lock, the random byte from the other
    // instance would most likely replace it.
    b.record->arpeggiator[5] = 99;
    ASSERT_EQ(loadProgramFile(b, kId, path("renamed.fxp").c_str()), ProgramFileCheck::Ok);
    EXPECT_TRUE(b.lastSetWasPreset);
    EXPECT_STREQ(b.record->prop.name, "Warm Pad");
    EXPECT_EQ(b.record->arpeggiator[5], 99);
    // The same as handing the chunk over directly, the locked arpeggiator aside.
    ChunkEffect direct;
    void* chunk = nullptr;
    const int32_t size = a.getChunk(&chunk, true);
    direct.setChunk(chunk, size, true);
    // The two records differ here by design, so the section is levelled before the whole preset
    // part is compared. The check for 99 has to come before this copy.
    std::memcpy(b.record->arpeggiator, direct.record->arpeggiator, sizeof(b.record->arpeggiator));
    EXPECT_EQ(std::memcmp(b.record->bytes(), direct.record->bytes(), PresetRecord::kPresetBytes), 0);
}

TEST_F(ProgramFileTest, BankFileLoadsAsABank)
{
    ChunkEffect a, b;
    fillPreset(*a.record, 3);
    a.record->bank.tuning = 432;
    std::strcpy(a.record->bank.skinName, "Ilsom 2");
    void* chunk = nullptr;
    const int32_t size = a.getChunk(&chunk, false);
    // Header bytes that are not written below stay zero.
    std::vector<uint8_t> f(160 + size_t(size), 0);
    // Writes the most significant byte first: the shift is 24 for the first byte and 0 for the
    // fourth.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put(0, 0x43636E4B);
    // The same count as in a preset file: 160 header bytes less the first 8 are 152, plus the
    // chunk.
    put(4, uint32_t(size) + 152);
    put(8, 0x46424368); // "FBCh"
    put(12, 1);
    std::memcpy(&f[16], "ORVA", 4);
    put(20, 0x02020000);
    put(24, 1); // programs
    put(156, uint32_t(size));
    std::memcpy(&f[160], chunk, size_t(size));
    writeFile(path("b.fxp"), f);
    // Set here so that the 0 expected after the load can only have come from the file.
    b.record->bank.sectionLocks[kLockArpeggiator] = 1;
    a.record->bank.sectionLocks[kLockArpeggiator] = 0;
    ASSERT_EQ(loadProgramFile(b, kId, path("b.fxp").c_str()), ProgramFileCheck::Ok);
    EXPECT_FALSE(b.lastSetWasPreset);
    EXPECT_EQ(b.record->bank.tuning, 432);
    EXPECT_EQ(b.record->bank.sectionLocks[kLockArpeggiator], 0); // the bank's, and locks ignored
    // The section arrives although its lock was set before the load. The comparison covers 140
    // bytes and starts after the first 32.
    EXPECT_EQ(std::memcmp(b.record->arpeggiator + 32, a.record->arpeggiator + 32, 140), 0);
}

TEST_F(ProgramFileTest, RefusedFilesLeaveTheInstanceUntouched)
{
    ChunkEffect a;
    fillPreset(*a.record, 4);
    ASSERT_TRUE(saveProgramFile(a, kIdentity, path("good.fxp").c_str()));
    const std::vector<uint8_t> good = readFile(path("good.fxp"));
    // Returns a changed copy, so each case damages one field of an otherwise good file.
    auto with = [&](size_t at, const char* four) {
        std::vector<uint8_t> f = good;
        std::memcpy(&f[at], four, 4);
        return f;
    };
    std::vector<uint8_t> negativeChunk = good;
    // Offset 56 holds the top byte of the chunk size. 8800 is 0x00002260, and 0x80002260 is
    // negative when read as a signed 32-bit number.
    negativeChunk[56] = 0x80;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ProgramFileCheck result;
    };
    // The two cuts fall inside a field: 58 bytes end halfway through the chunk size at 56 to 59,
    // and 18 bytes halfway through the identifier at 16 to 19.
    const Case cases[] = {
        {"another plug-in", with(16, "ABCD"), ProgramFileCheck::ForeignPlugin},
        {"not a container", with(0, "RIFF"), ProgramFileCheck::NotProgramFile},
        {"parameter form", with(8, "FxCk"), ProgramFileCheck::UnknownKind},
        {"bank parameter form", with(8, "FxBk"), ProgramFileCheck::UnknownKind},
        {"negative chunk size", negativeChunk, ProgramFileCheck::Truncated},
        {"cut in the chunk size", std::vector<uint8_t>(good.begin(), good.begin() + 58), ProgramFileCheck::NotProgramFile},
        {"cut before the identifier", std::vector<uint8_t>(good.begin(), good.begin() + 18), ProgramFileCheck::NotProgramFile},
        {"empty", {}, ProgramFileCheck::NotProgramFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("bad.fxp"), c.bytes);
        // A new effect for each case, so its call count belongs to this load alone.
        ChunkEffect b;
        EXPECT_EQ(loadProgramFile(b, kId, path("bad.fxp").c_str()), c.result);
        EXPECT_EQ(b.setChunkCalls, 0);
    }
    ChunkEffect b;
    EXPECT_EQ(loadProgramFile(b, kId, path("missing.fxp").c_str()), ProgramFileCheck::Unreadable);
    // A directory can often be opened for reading and fails only at the first read, so this is a
    // different path from the missing file.
    EXPECT_EQ(loadProgramFile(b, kId, dir.c_str()), ProgramFileCheck::Unreadable); // a folder
    EXPECT_EQ(b.setChunkCalls, 0);

    // Every cut of a good file before its chunk is refused in memory too, and the whole file passes.
    for (size_t n = 0; n < 60; ++n) {
        ProgramFileLayout layout;
        // The longest cut is 59 bytes, where only the last byte of the chunk size is absent.
        ASSERT_NE(checkProgramFile(good.data(), n, n, kId, layout), ProgramFileCheck::Ok) << n;
    }
    ProgramFileLayout layout;
    ASSERT_EQ(checkProgramFile(good.data(), good.size(), good.size(), kId, layout), ProgramFileCheck::Ok);
    EXPECT_EQ(layout.chunkOffset, 60);
    EXPECT_EQ(layout.chunkSize, 8800);
    EXPECT_TRUE(layout.isPreset);
}

// A file that ends before its chunk size passes the bytes present and zeros for the rest: what
// the chunk still holds loads, what is cut off reads as nothing.
TEST_F(ProgramFileTest, TruncatedFilesPassWhatTheyHold)
{
    ChunkEffect a;
    fillPreset(*a.record, 4);
    ASSERT_TRUE(saveProgramFile(a, kIdentity, path("good.fxp").c_str()));
    const std::vector<uint8_t> good = readFile(path("good.fxp"));
    std::vector<uint8_t> hugeChunk = good;
    // The size becomes 0x01002260, which is 16786016.
    hugeChunk[56] = 0x01; // 16 MB announced, 8800 bytes there
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool presetPropIntact;
    };
    // The third case keeps 872 bytes of the chunk, enough to include the preset's name. The last
    // keeps none, so the effect receives nothing but zeros.
    const Case cases[] = {
        {"chunk size past the end", hugeChunk, true},
        {"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1), true},
        {"cut after the first entries", std::vector<uint8_t>(good.begin(), good.begin() + 60 + 272 + 600), true},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("cut.fxp"), c.bytes);
        ChunkEffect b;
        EXPECT_EQ(loadProgramFile(b, kId, path("cut.fxp").c_str()), ProgramFileCheck::Ok);
        EXPECT_EQ(b.setChunkCalls, 1);
        EXPECT_TRUE(b.lastSetWasPreset);
        // The header holds the name too, even in the header-only case. That case must still end
        // with a different name, so the header's copy is not used to fill the gap.
        EXPECT_EQ(std::strcmp(b.record->prop.name, a.record->prop.name) == 0, c.presetPropIntact)
            << b.record->prop.name;
    }
}

// Trailing bytes after the chunk are not part of it.
TEST_F(ProgramFileTest, ChunkSizeBoundsWhatIsHandedOver)
{
    ChunkEffect a;
    fillPreset(*a.record, 5);
    ASSERT_TRUE(saveProgramFile(a, kIdentity, path("p.fxp").c_str()));
    std::vector<uint8_t> f = readFile(path("p.fxp"));
    // The size fields in the header are left alone, so they still describe the shorter file.
    f.resize(f.size() + 100, 0xFF);
    ProgramFileLayout layout;
    ASSERT_EQ(checkProgramFile(f.data(), f.size(), f.size(), kId, layout), ProgramFileCheck::Ok);
    EXPECT_EQ(layout.chunkSize, 8800);
}

// Answers like an effect that could not build its chunk: a null pointer and a size of zero.
struct FailingChunkEffect : ChunkEffect {
    int32_t getChunk(void** data, bool) override
    {
        *data = nullptr;
        return 0;
    }
};

TEST_F(ProgramFileTest, FailedSavesKeepTheTarget)
{
    const std::vector<uint8_t> old = {1, 2, 3};
    writeFile(path("keep.fxp"), old);
    FailingChunkEffect noMemory;
    EXPECT_FALSE(saveProgramFile(noMemory, kIdentity, path("keep.fxp").c_str()));
    EXPECT_EQ(readFile(path("keep.fxp")), old);

    ChunkEffect a;
    EXPECT_FALSE(saveProgramFile(a, kIdentity, path("no/such/folder/p.fxp").c_str()));
    EXPECT_FALSE(saveProgramFile(a, kIdentity, ""));
    // Something that is not a regular file is never replaced.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // Opening a pipe for writing blocks while nobody reads from it, so the save has to notice the
    // file type before such an open.
    EXPECT_FALSE(saveProgramFile(a, kIdentity, path("pipe").c_str()));
    struct stat st {};
    ASSERT_EQ(lstat(path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Removed so that the directory listings below contain only the saved file.
    unlink(path("pipe").c_str());
    // Writes that fail are reported, not taken for success.
    {
        // Writing past the size limit raises this signal, which ends the process by default. With
        // it ignored, the write fails with an error that the saver can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered, since a process without privileges could not raise the
        // hard limit again.
        rlimit small = saved;
        // Less than the 8860 bytes of a complete file, so the save fails partway through.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        // The limit applies to the whole process, test output included, so the result is only
        // stored here and checked once the limit is restored.
        const bool saved4k = saveProgramFile(a, kIdentity, path("keep.fxp").c_str());
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(saved4k);
        EXPECT_EQ(readFile(path("keep.fxp")), old);
        EXPECT_EQ(entries(), std::vector<std::string>{"keep.fxp"});
    }
    // A successful save replaces the old file in one step.
    ASSERT_TRUE(saveProgramFile(a, kIdentity, path("keep.fxp").c_str()));
    EXPECT_EQ(readFile(path("keep.fxp")).size(), 60u + 8800u);
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.fxp"});
    // Through a link the linked file is replaced and the link stays.
    ASSERT_EQ(symlink("keep.fxp", path("link.fxp").c_str()), 0);
    fillPreset(*a.record, 6);
    ASSERT_TRUE(saveProgramFile(a, kIdentity, path("link.fxp").c_str()));
    // lstat looks at the link itself, where stat would follow it and report a regular file in
    // either case.
    ASSERT_EQ(lstat(path("link.fxp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(path("keep.fxp")), readFile(path("link.fxp")));
}

} // namespace
} // namespace orvan
