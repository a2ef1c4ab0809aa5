/*
 * Checks the keyed XOR table of Scrambler and the reading, writing and copying of File, first on
 * memory buffers and then on real files in a temporary folder. The scramble tests build on each
 * other: the table's bytes are pinned down first, then apply is shown to depend on position alone,
 * and then scrambled files are written and read in uneven pieces. The disk tests compare what File
 * reports with what separate helpers or stat see, so an error made alike in reading and writing
 * does not cancel out. Several tests reuse one File, so its state after a failure or a close
 * counts too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "platform/File.h"

using namespace orvan;
using orvan::test::TemporaryFolder;

namespace {

// Its four bytes all differ, so a wrong byte order or rotation shows in the table.
constexpr uint32_t kKey = 0x12345678u;

// The bytes run 3, 10, 17 and so on modulo 256. As 7 is odd, 256 neighbouring bytes are all
// different, and a piece misplaced by less than that shows in a comparison.
std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// An archive with no members: only an end record whose comment pads it to the given size.
std::vector<uint8_t> emptyArchive(size_t totalSize)
{
    std::vector<uint8_t> bytes(totalSize, 'c');
    // The record takes 22 bytes and its last two hold the comment's length, low byte first: a
    // total of 100 leaves 78. The total must be at least 22, or the copy below would run past the
    // vector, and at most 65,557, or the length would not fit two bytes.
    const uint8_t end[22] = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             uint8_t(totalSize - 22), uint8_t((totalSize - 22) >> 8)};
    std::memcpy(bytes.data(), end, sizeof end);
    return bytes;
}

TEST(Scrambler, TableFollowsTheKeyRotatedOneBitPerGroup)
{
    uint8_t table[Scrambler::tableSize];
    Scrambler::buildTable(kKey, table);
    EXPECT_EQ(std::vector<uint8_t>(table, table + 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    // Second group: 0x78563412 rotated left by one bit.
    EXPECT_EQ(std::vector<uint8_t>(table + 4, table + 8), (std::vector<uint8_t>{0xF0, 0xAC, 0x68, 0x24}));
    // 32 rotations bring the word back, so the last group is the first rotated 31 times.
    const uint32_t first = 0x78563412u, last = (first << 31) | (first >> 1);
    // Entry 124 opens the group after 31 rotations (124 / 4). Rotating left by 31 is rotating
    // right by one, so the word is 0x3C2B1A09 and the two checked bytes are 0x3C and 0x09.
    EXPECT_EQ(table[124], uint8_t(last >> 24));
    EXPECT_EQ(table[127], uint8_t(last));
}

TEST(Scrambler, IsItsOwnInverseAndDependsOnlyOnPosition)
{
    Scrambler s;
    s.setKey(kKey);
    const std::vector<uint8_t> plain = pattern(256);

    std::vector<uint8_t> whole = plain;
    s.apply(whole.data(), whole.size(), 0);
    EXPECT_NE(whole, plain);

    std::vector<uint8_t> pieces = plain;
    s.apply(pieces.data(), 100, 0);
    // The last argument is the stream position of the first byte. The second piece starts at 100
    // and has to say so, or it would be XORed from the table's start again.
    s.apply(pieces.data() + 100, 156, 100);
    EXPECT_EQ(pieces, whole);
    // XORing out the plain byte leaves the table's entry; equal entries at 0 and 128 show that the
    // table repeats after 128 bytes.
    EXPECT_EQ(whole[128] ^ plain[128], whole[0] ^ plain[0]);

    s.apply(whole.data(), whole.size(), 0);
    EXPECT_EQ(whole, plain);

    s.setKey(0);
    EXPECT_FALSE(s.isOn());
    std::vector<uint8_t> untouched = plain;
    // With scrambling off, apply passes the bytes through unchanged, so a caller need not ask isOn
    // first.
    s.apply(untouched.data(), untouched.size(), 5);
    EXPECT_EQ(untouched, plain);
}

TEST(FileMemory, ReadsSeeksAndWritesWithinTheBuffer)
{
    std::vector<uint8_t> buffer = emptyArchive(100);
    File file;
    // Null says here that the archive has no members, not that opening failed; that is asked of
    // isOpen.
    EXPECT_EQ(file.openMemory(buffer.data(), int32_t(buffer.size())), nullptr); // no members
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 100);

    // Targets are held within 0 and size - 1, so 110 gives 99. Offsets from the end count
    // backwards: 10 gives 100 - 10 = 90, while 0 and -10 are held at 99. The order of the cases
    // matters, as the last one starts from the 40 reached before it.
    struct SeekCase {
        int32_t offset;
        int origin;
        int32_t expected;
    } seeks[] = {
        {110, File::fromBegin, 99}, {-5, File::fromBegin, 0},  {100, File::fromBegin, 99},
        {10, File::fromEnd, 90},    {0, File::fromEnd, 99},    {-10, File::fromEnd, 99},
        {40, File::fromBegin, 40},  {-50, File::fromCurrent, 0},
    };
    for (const SeekCase& c : seeks)
        EXPECT_EQ(file.seek(c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;

    uint8_t out[64];
    file.seek(90, File::fromBegin);
    // From 90 only ten of the 100 bytes are left, so the read comes up short. It leaves the
    // position behind the last byte, where seek does not go, and the next read gives 0.
    EXPECT_EQ(file.read(out, 64), 10);
    EXPECT_EQ(file.read(out, 64), 0);

    const std::vector<uint8_t> data = pattern(20);
    file.seek(95, File::fromBegin);
    // Five bytes fit from 95 on and the rest of the 20 is dropped. The result is looked up in the
    // caller's vector, as the file writes straight into the lent memory.
    EXPECT_EQ(file.write(data.data(), 20), 5);
    EXPECT_EQ(std::vector<uint8_t>(buffer.end() - 5, buffer.end()), std::vector<uint8_t>(data.begin(), data.begin() + 5));
}

TEST(FileMemory, ALentReadOnlyBufferIsNeverWritten)
{
    const std::vector<uint8_t> buffer = emptyArchive(40);
    File file;
    // The pointer to const makes the file read-only, unlike the writable buffer of the test
    // before.
    file.openMemory(static_cast<const void*>(buffer.data()), int32_t(buffer.size()));
    ASSERT_TRUE(file.isOpen());
    const uint8_t byte = 1;
    EXPECT_EQ(file.write(&byte, 1), 0);
}

TEST(FileDisk, ScrambledFileReadsBackInAnySplit)
{
    TemporaryFolder folder;
    const std::vector<uint8_t> data = pattern(1000);
    File writer;
    writer.setScrambleKey(kKey);
    // The path is a printf format whose arguments follow the flags.
    ASSERT_TRUE(writer.open("%s/%s", File::writeAccess, folder.path().c_str(), "data.bin"));
    // Written in uneven pieces; the caller's bytes stay as they were.
    std::vector<uint8_t> source = data;
    EXPECT_EQ(writer.write(source.data(), 333), 333);
    // This piece starts at 333, which is entry 77 of the 128-byte table, so the writer has to
    // carry its position from one call to the next.
    EXPECT_EQ(writer.write(source.data() + 333, 667), 667);
    EXPECT_EQ(source, data);
    writer.close();

    File reader;
    reader.setScrambleKey(kKey);
    ASSERT_TRUE(reader.open("%s", File::shareRead, folder.file("data.bin").c_str()));
    std::vector<uint8_t> back(1000);
    // The read sizes run 1, 4, 13, 40, 121, 107 and on, so reads start at many different table
    // entries. The step is at least 1, which ends the loop, and the last one is cut to what is
    // left.
    for (int32_t done = 0, step = 1; done < 1000; done += step, step = step * 3 % 257 + 1)
        ASSERT_EQ(reader.read(back.data() + done, std::min(step, 1000 - done)), std::min(step, 1000 - done));
    EXPECT_EQ(back, data);

    // The bytes on disk are the data XORed with the table by position.
    std::vector<uint8_t> raw = orvan::test::readBytes(folder.file("data.bin"));
    ASSERT_EQ(raw.size(), data.size());
    reader.scramble(raw.data(), int32_t(raw.size()), 0);
    EXPECT_EQ(raw, data);

    File plain;
    int32_t size = 0;
    void* stored = plain.loadWhole("%s", &size, folder.file("data.bin").c_str());
    ASSERT_NE(stored, nullptr);
    // Without a key the stored bytes come back as they are. They must differ from the data, or the
    // round trip above would also pass with no scrambling at all.
    EXPECT_NE(std::memcmp(stored, data.data(), 1000), 0);
    File::release(stored);
}

TEST(FileDisk, WholeFileHelpers)
{
    TemporaryFolder folder;
    File file;
    int32_t size = -1;

    orvan::test::writeBytes(folder.file("empty"), {});
    // An empty file still gives a buffer, so null is left to mean failure; this buffer needs its
    // release like a full one.
    void* empty = file.loadWhole("%s", &size, folder.file("empty").c_str());
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(size, 0);
    File::release(empty);

    // Set to a value the failing call has to overwrite, so the 0 below is known to come from it.
    size = -1;
    EXPECT_EQ(file.loadWhole("%s", &size, folder.file("missing").c_str()), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(file.error(), File::openFailed);

    orvan::test::writeBytes(folder.file("target"), pattern(500));
    ::chmod(folder.file("target").c_str(), 0640);
    // Far shorter than the 500 bytes it replaces, so any leftover tail would show.
    const std::vector<uint8_t> shorter = pattern(30);
    EXPECT_EQ(file.saveWhole("%s", shorter.data(), 30, File::keepData, folder.file("target").c_str()), 30);
    EXPECT_EQ(orvan::test::readBytes(folder.file("target")), shorter);
    struct stat info;
    ASSERT_EQ(::stat(folder.file("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // A freed buffer is released even when the save fails.
    void* owned = std::malloc(8);
    // With freeData the buffer belongs to the call whatever its result, so the test must not free
    // it again.
    EXPECT_EQ(file.saveWhole("%s/no/such/folder/x", owned, 8, File::freeData, folder.path().c_str()), 0);

    // Only the target remains: no temporary files are left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    // The two are "empty" and "target"; neither the missing file nor the failed save may add one.
    EXPECT_EQ(entries, 2);
}

// A reader of the path should meet either the whole old file or the whole new one, so the path is
// read both before and after close.
TEST(FileDisk, ATruncatingWriteKeepsTheOldContentsUntilClosed)
{
    TemporaryFolder folder;
    orvan::test::writeBytes(folder.file("f"), orvan::test::bytesOf("old contents"));
    File writer;
    ASSERT_TRUE(writer.open("%s", File::writeAccess, folder.file("f").c_str()));
    writer.write("new", 3);
    EXPECT_EQ(orvan::test::readBytes(folder.file("f")), orvan::test::bytesOf("old contents"));
    writer.close();
    EXPECT_EQ(orvan::test::readBytes(folder.file("f")), orvan::test::bytesOf("new"));

    // Keeping the contents writes in place.
    ASSERT_TRUE(writer.open("%s", File::writeAccess | File::keepContents, folder.file("f").c_str()));
    // One byte written at 1 replaces the e alone, and the length stays 3.
    writer.seek(1, File::fromBegin);
    writer.write("E", 1);
    writer.close();
    EXPECT_EQ(orvan::test::readBytes(folder.file("f")), orvan::test::bytesOf("nEw"));
}

TEST(FileDisk, CopyKeepsStoredBytesWhateverTheKey)
{
    TemporaryFolder folder;
    const std::vector<uint8_t> package = pattern(4000);
    orvan::test::writeBytes(folder.file("a.osk"), package);
    File file;
    // A key applied on only one side of the copy would change the bytes, and one lost during it
    // would leave later opens unscrambled, hence the scrambleOn check below.
    file.setScrambleKey(ScrambleKey::skin);
    // The format and the arguments after the source name the target; the source itself is a plain
    // path.
    EXPECT_EQ(file.copyFile("%s/%s", folder.file("a.osk").c_str(), folder.path().c_str(), "b.osk"), 0);
    EXPECT_EQ(orvan::test::readBytes(folder.file("b.osk")), package);
    EXPECT_TRUE(file.scrambleOn());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.copyFile("%s", folder.file("missing").c_str(), folder.file("c").c_str()), -1);
}

TEST(FileDisk, RefusesWhatIsNotARegularFile)
{
    TemporaryFolder folder;
    // A plain blocking open of a fifo waits for its other end, so a refusal that came only after
    // such an open would hang the test.
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        unsigned flags;
    } cases[] = {
        {folder.file("fifo"), File::shareRead},
        {folder.file("fifo"), File::writeAccess},
        {folder.file("fifo"), File::writeAccess | File::keepContents},
        {"/dev/null", File::shareRead},
        {"/dev/zero", File::writeAccess},
        {folder.path(), File::shareRead},
    };
    File file;
    for (const Case& c : cases) {
        EXPECT_FALSE(file.open("%s", c.flags, c.path.c_str())) << c.path << " flags " << c.flags;
        EXPECT_EQ(file.error(), File::openFailed);
    }
    struct stat info;
    // A truncating write replaces what is at its path, so the fifo must still be there and still
    // be a fifo after the refusals.
    EXPECT_EQ(::stat(folder.file("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(FileDisk, AClosedFileDoesNothing)
{
    File file;
    uint8_t byte = 0;
    EXPECT_EQ(file.read(&byte, 1), 0);
    EXPECT_EQ(file.write(&byte, 1), 0);
    EXPECT_EQ(file.seek(0, File::fromBegin), -1);
    EXPECT_EQ(file.size(), -1);
    EXPECT_EQ(file.unpackedSize(), 0u);
    // Starts nonzero, so that the 0 below shows extract clearing it.
    int32_t size = 5;
    EXPECT_EQ(file.extract("x", &size), nullptr);
    EXPECT_EQ(size, 0);
}

// A path longer than the old 260-byte limit opens whole; one that does not fit opens nothing,
// never the file its first characters name.
TEST(FileDisk, LongPathsOpenWholeAndPathsThatDoNotFitOpenNothing)
{
    TemporaryFolder folder;
    std::string deep = folder.path();
    // Six levels of 61 characters each, slash included, make 366, so the path is long enough
    // wherever the temporary folder lies, while each name stays short enough for the file system.
    for (int level = 0; level < 6; ++level) {
        deep += "/" + std::string(60, char('a' + level));
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    ASSERT_GT(deep.size(), 360u);
    orvan::test::writeBytes(deep + "/x", orvan::test::bytesOf("x"));
    File file;
    EXPECT_TRUE(file.open("%s/x", File::shareRead, deep.c_str()));
    file.close();

    const std::string base = folder.path() + "/";
    // Together with the base this makes pathCapacity - 1 characters, so TAIL is the part that goes
    // over.
    const std::string name(File::pathCapacity - 1 - base.size(), 'n');
    // An existing file whose path begins the long one; the refusal must not turn into opening it.
    orvan::test::writeBytes(base + std::string(250, 'n'), orvan::test::bytesOf("x"));
    EXPECT_FALSE(file.open("%s%sTAIL", File::shareRead, base.c_str(), name.c_str()));
    EXPECT_EQ(file.loadWhole("%s%sTAIL", nullptr, base.c_str(), name.c_str()), nullptr);
}

} // namespace
