/*
 * Checks the archive reading of File against archives from common tools and against archives built
 * here byte by byte. For the tools' archives, unzip supplies the expected names and contents, and
 * the same bytes are opened both from disk and from memory. The handmade ones break single header
 * fields to fix which entries are left out, which archives are refused as a whole and which
 * entries open but do not extract. The last test saves a scrambled package, reads it back and
 * descrambles it with a separate script.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/File.h"

using namespace orvan;
using orvan::test::bytesOf;
using orvan::test::readBytes;
using orvan::test::run;
using orvan::test::TemporaryFolder;
using orvan::test::writeBytes;

namespace {

// Content that compresses a little, a lot and not at all.
void makeTree(const std::string& root)
{
    std::filesystem::create_directories(root + "/pack/sub");
    std::vector<uint8_t> noise(70000);
    // A fixed seed makes the noise the same in every run. The top byte of each 32-bit step is used
    // because the low bits of such a generator repeat quickly.
    uint32_t x = 12345;
    for (uint8_t& b : noise)
        b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    writeBytes(root + "/pack/noise.bin", noise);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " of some text\n";
    writeBytes(root + "/pack/sub/text.txt", bytesOf(text));
    writeBytes(root + "/pack/empty", {});
    writeBytes(root + "/pack/!Info.oed", bytesOf("Name=Test\n"));
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Copies an entry into a vector and releases the buffer that extract handed out. An entry that is
// missing or refused gives an empty vector, which looks the same as an empty entry, so tests that
// must tell them apart call the File methods directly.
std::vector<uint8_t> extracted(File& file, const char* name)
{
    int32_t size = -1;
    // The name goes in as an argument to "%s" because extract takes a format; a percent sign in a
    // name would otherwise be read as one.
    void* data = file.extract("%s", &size, name);
    if (!data)
        return {};
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    File::release(data);
    return bytes;
}

// Follows the linked list from the first entry, so the names come out in the order the list holds
// them.
std::vector<std::string> entryNames(const File& file)
{
    std::vector<std::string> names;
    for (const ZipEntry* e = file.entries(); e; e = e->next)
        names.push_back(e->name);
    return names;
}

// With "python3 -c" the arguments after the script start at sys.argv[1], here the archive and then
// the tree's root. Besides the tree's files the script adds a 300-letter name and an archive
// comment, which exercise the cut to the name capacity and an end record with text behind it.
const char* kPythonZip = R"(
import sys, zipfile
out, root = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, 'w') as z:
    z.write(root + '/pack/noise.bin', 'pack/noise.bin', zipfile.ZIP_STORED)
    z.write(root + '/pack/sub/text.txt', 'pack/sub/text.txt', zipfile.ZIP_DEFLATED)
    z.write(root + '/pack/!Info.oed', 'pack/!Info.oed', zipfile.ZIP_DEFLATED)
    z.writestr('pack/empty', b'')
    z.writestr('L' * 300, b'long name', zipfile.ZIP_DEFLATED)
    z.comment = b'an archive comment'
)";

struct ToolCase {
    const char* label;
    std::vector<std::string> command; // "OUT" is the archive, run in the tree's folder
};

// Runs the same comparison once for each tool command listed below.
class ArchivesFromOtherTools : public testing::TestWithParam<ToolCase> {};

TEST_P(ArchivesFromOtherTools, ReadBackAsUnzipSeesThem)
{
    TemporaryFolder folder;
    makeTree(folder.path());
    const std::string archive = folder.file("out.zip");
    std::vector<std::string> command = GetParam().command;
    // Replaces placeholders that make up a whole argument; an argument that merely contains "OUT"
    // or "ROOT" is left as it is.
    for (std::string& a : command) {
        if (a == "OUT")
            a = archive;
        if (a == "ROOT")
            a = folder.path();
    }
    // Runs inside the tree's folder, so that the relative "pack" in the commands names the tree
    // and the entries carry no temporary path.
    ASSERT_EQ(run(command, nullptr, folder.path()), 0);

    std::string listing;
    // "-Z1" prints one entry name per line and nothing else, so the split lines are the expected
    // list, folders included.
    ASSERT_EQ(run({"unzip", "-Z1", archive}, &listing), 0);
    const std::vector<std::string> expectedNames = lines(listing);

    const std::vector<uint8_t> bytes = readBytes(archive);
    File disk, memory;
    ASSERT_NE(disk.openZip("%s", archive.c_str()), nullptr);
    ASSERT_NE(memory.openMemory(bytes.data(), int32_t(bytes.size())), nullptr);
    for (File* file : {&disk, &memory}) {
        std::vector<std::string> names = entryNames(*file);
        std::vector<std::string> expected = expectedNames;
        // The reader keeps names in a fixed buffer with room for the terminator, so longer ones
        // are expected cut to one less than the capacity.
        for (std::string& n : expected)
            n = n.substr(0, ZipEntry::nameCapacity - 1);
        EXPECT_EQ(names, expected);
        uint64_t total = 0;
        // Entries and names are walked side by side and matched by position, because a cut name
        // can no longer be matched by its text.
        const ZipEntry* entry = file->entries();
        for (const std::string& name : expectedNames) {
            ASSERT_NE(entry, nullptr);
            std::string unzipped;
            // A name ending in a slash is a folder. It has no content to print, so the expected
            // text stays empty.
            if (name.back() != '/') {
                ASSERT_EQ(run({"unzip", "-p", archive, name}, &unzipped), 0);
            }
            total += unzipped.size();
            int32_t size = -1;
            void* data = file->extractEntry(entry, &size);
            // Empty files and folders must also give a buffer, with size 0; null is kept for
            // failure.
            ASSERT_NE(data, nullptr) << name;
            EXPECT_EQ(std::string(static_cast<char*>(data), size_t(size)), unzipped) << name;
            File::release(data);
            // Lookups format the name into an entry name's capacity.
            if (name.size() < size_t(ZipEntry::nameCapacity) && name.back() != '/') {
                EXPECT_EQ(extracted(*file, name.c_str()), bytesOf(unzipped)) << name;
            }
            entry = entry->next;
        }
        // The total covers the contents of all entries, with folders and empty files adding
        // nothing.
        EXPECT_EQ(file->unpackedSize(), total);
    }
}

// The switches vary what the reader meets: "-0" and "compression=store" store without compressing,
// "-D" leaves out folder entries. The labels become part of the test names, so they may hold only
// letters, digits and underscores and must differ from one another.
INSTANTIATE_TEST_SUITE_P(
    Tools, ArchivesFromOtherTools,
    testing::Values(ToolCase{"zip_deflate", {"zip", "-qr", "OUT", "pack"}},
                    ToolCase{"zip_stored", {"zip", "-qr0", "OUT", "pack"}},
                    ToolCase{"zip_comment_no_folders", {"zip", "-qrD", "-z", "OUT", "pack"}},
                    ToolCase{"python_zipfile", {"python3", "-c", kPythonZip, "OUT", "ROOT"}},
                    ToolCase{"bsdtar_stored", {"bsdtar", "-a", "-cf", "OUT", "--options", "zip:compression=store", "pack"}}),
    [](const testing::TestParamInfo<ToolCase>& info) { return info.param.label; });

// A stored-only archive written byte by byte, so that single fields can be broken.
struct Member {
    std::string name;
    std::string data;
    // The defaults describe a plain stored member. Short initialisers fill the fields in this
    // order, so {"encrypted.txt", "xxxx", 20, 1} sets the version to 20 and the flags to 1.
    uint16_t version = 10;
    uint16_t flags = 0;
    uint16_t method = 0;
};

// Appends the low 16 bits of the value, least significant byte first, as zip fields are laid out.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low half first, so 0x04034B50 becomes the bytes 50 4B 03 04, which begin with "PK".
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Builds the 30 fixed bytes of a local header and the name, without the data. The sizes are passed
// apart from the member, so a test can claim sizes that differ from what it appends afterwards.
std::vector<uint8_t> localRecord(const Member& m, uint32_t compressed, uint32_t uncompressed)
{
    std::vector<uint8_t> out;
    put32(out, 0x04034B50);
    put16(out, m.version);
    put16(out, m.flags);
    put16(out, m.method);
    put32(out, 0); // time, date
    put32(out, 0); // CRC, never checked
    put32(out, compressed);
    put32(out, uncompressed);
    put16(out, uint32_t(m.name.size()));
    // No extra field, so the data begins right after the name.
    put16(out, 0);
    out.insert(out.end(), m.name.begin(), m.name.end());
    return out;
}

// Builds the 22 bytes of an end record: a 4-byte signature, 16 bytes left at zero and the comment
// length. The zeros include the entry count and the directory offset, so an archive that ends this
// way opens only if the reader finds its entries without them.
std::vector<uint8_t> endRecord(uint16_t commentLength = 0)
{
    std::vector<uint8_t> out;
    put32(out, 0x06054B50);
    for (int i = 0; i < 16; ++i)
        out.push_back(0);
    put16(out, commentLength);
    return out;
}

// Joins header and data of the members in order and closes with an end record. There is no central
// directory, so the tests built on this depend on the walk from one local header to the next.
std::vector<uint8_t> archiveOf(const std::vector<Member>& members)
{
    std::vector<uint8_t> out;
    for (const Member& m : members) {
        std::vector<uint8_t> record = localRecord(m, uint32_t(m.data.size()), uint32_t(m.data.size()));
        out.insert(out.end(), record.begin(), record.end());
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    std::vector<uint8_t> end = endRecord();
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

TEST(ZipReader, LeavesOutEntriesItCannotRead)
{
    std::vector<uint8_t> bytes = archiveOf({{"first.txt", "one"},
                                            {"encrypted.txt", "xxxx", 20, 1},
                                            {"zip64.txt", "xxxx", 45},
                                            {"bzip2.txt", "xxxx", 20, 0, 12},
                                            {"last.txt", "two"}});
    File file;
    ASSERT_NE(file.openMemory(bytes.data(), int32_t(bytes.size())), nullptr);
    // Finding "last.txt" shows that the three skipped members are still stepped over by their
    // sizes and do not end the walk.
    EXPECT_EQ(entryNames(file), (std::vector<std::string>{"first.txt", "last.txt"}));
    EXPECT_EQ(extracted(file, "LAST.TXT"), bytesOf("two"));
    EXPECT_TRUE(extracted(file, "encrypted.txt").empty());
}

TEST(ZipReader, EncryptedMembersOfARealArchiveAreLeftOut)
{
    TemporaryFolder folder;
    writeBytes(folder.file("plain.txt"), bytesOf("plain"));
    writeBytes(folder.file("secret.txt"), bytesOf("secret"));
    ASSERT_EQ(run({"zip", "-q", "a.zip", "plain.txt"}, nullptr, folder.path()), 0);
    // The second call adds an encrypted member to the existing archive, so plain and encrypted
    // members stand side by side in one file.
    ASSERT_EQ(run({"zip", "-q", "-P", "fixture", "a.zip", "secret.txt"}, nullptr, folder.path()), 0);
    File file;
    ASSERT_NE(file.openZip("%s", folder.file("a.zip").c_str()), nullptr);
    EXPECT_EQ(entryNames(file), (std::vector<std::string>{"plain.txt"}));
}

TEST(ZipReader, LooksUpByNameAndByPattern)
{
    std::vector<uint8_t> bytes = archiveOf({{"!Info.oed", "root info"},
                                            {"Skin.xml", "first"},
                                            {"SKIN.XML", "second"},
                                            {"Pack/!Info.oed", "pack info"},
                                            {"a.png", "png a"},
                                            {"b.png", "png b"}});
    File file;
    ASSERT_NE(file.openMemory(bytes.data(), int32_t(bytes.size())), nullptr);
    // A leading '#' makes the rest a regular expression that has to match the full entry name;
    // without it the name is compared as text. Either way the first match in the archive's order
    // is taken, so "#.*\\.png" gives a.png and not b.png.
    struct Case {
        const char* name;
        const char* expected; // null: not found
    } cases[] = {
        {"skin.xml", "first"},             // case-insensitive, first in archive order
        {"#.*\\.png", "png a"},
        {"#.*\\!Info\\.oed$", "pack info"}, // inside a folder, never at the root
        {"#!Info\\.oed", "root info"},
        {"#Skin", nullptr},                 // the whole name must match
        {"#(a", nullptr},                   // does not compile: not found
        {"#", nullptr},
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that a failed lookup sets the size to 0 and does not just leave it
        // alone.
        int32_t size = -1;
        void* data = file.extract("%s", &size, c.name);
        if (!c.expected) {
            EXPECT_EQ(data, nullptr) << c.name;
            EXPECT_EQ(size, 0);
            continue;
        }
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(std::string(static_cast<char*>(data), size_t(size)), c.expected) << c.name;
        File::release(data);
    }
}

struct RefusedCase {
    const char* label;
    std::vector<uint8_t> bytes;
};

std::vector<RefusedCase> refusedArchives()
{
    // Each member takes 30 bytes of header, 5 of name and 5 of data, so the two fill 80 bytes and
    // the end record brings the total to 102.
    const std::vector<uint8_t> good = archiveOf({{"a.txt", "hello"}, {"b.txt", "world"}});
    std::vector<RefusedCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not_an_archive", bytesOf("plain text, not an archive at all")});
    // Drops the 22 bytes of the end record and leaves both members whole, so its absence alone has
    // to cause the refusal.
    std::vector<uint8_t> noEnd(good.begin(), good.end() - 22);
    cases.push_back({"no_end_record", noEnd});
    cases.push_back({"cut_in_data", std::vector<uint8_t>(good.begin(), good.begin() + 33)});
    // 20 bytes are fewer than the 30 of a fixed local header.
    cases.push_back({"cut_in_header", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    // Leaves 18 of the 22 end record bytes: the signature is there, but the record is not
    // complete.
    cases.push_back({"cut_in_end_record", std::vector<uint8_t>(good.begin(), good.end() - 4)});

    // Sizes only in a data descriptor after the data: the walk meets the data.
    Member streamed{"s.txt", "", 20, 8, 0};
    // Flag 8 marks sizes that follow the data. With zero in the header the next record would start
    // right after the name, where "streamed data" stands instead of a signature.
    std::vector<uint8_t> descriptor = localRecord(streamed, 0, 0);
    for (char c : std::string("streamed data"))
        descriptor.push_back(uint8_t(c));
    put32(descriptor, 0x08074B50);
    put32(descriptor, 0);
    // Both sizes are 13, the length of "streamed data", so the descriptor itself is truthful and
    // the zeros in the header are what the walk trips over.
    put32(descriptor, 13);
    put32(descriptor, 13);
    std::vector<uint8_t> end = endRecord();
    descriptor.insert(descriptor.end(), end.begin(), end.end());
    cases.push_back({"data_descriptor_zero_sizes", descriptor});

    // A local header claiming more data than the archive holds.
    std::vector<uint8_t> oversized = localRecord({"big", ""}, 0x7FFFFFF0u, 0x7FFFFFF0u);
    // 0x7FFFFFF0 is 15 below the largest signed 32-bit value. Adding the 33 bytes of header and
    // name to it would overflow, so a bounds check has to avoid that sum.
    oversized.insert(oversized.end(), end.begin(), end.end());
    cases.push_back({"size_past_the_end", oversized});
    std::vector<uint8_t> longName = localRecord({"n", ""}, 0, 0);
    // Offset 26 is the low byte of the name length. The header then claims 255 bytes of name,
    // while 23 bytes follow the fixed part once the end record is added.
    longName[26] = 0xFF; // name length 0x00FF + 1 byte present
    longName.insert(longName.end(), end.begin(), end.end());
    cases.push_back({"name_past_the_end", longName});
    return cases;
}

class RefusedArchives : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArchives, CloseWithError2)
{
    // The same bytes are tried from memory and then from disk. Both attempts use one File, so a
    // refused open must leave it fit for another.
    std::vector<uint8_t> bytes = GetParam().bytes;
    File file;
    EXPECT_EQ(file.openMemory(bytes.data(), int32_t(bytes.size())), nullptr);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), File::notAnArchive);
    EXPECT_EQ(file.entries(), nullptr);

    TemporaryFolder folder;
    writeBytes(folder.file("x.zip"), bytes);
    EXPECT_EQ(file.openZip("%s", folder.file("x.zip").c_str()), nullptr);
    EXPECT_EQ(file.error(), File::notAnArchive);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedArchives, testing::ValuesIn(refusedArchives()),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

// bsdtar writes deflated members with their sizes behind the data, the real counterpart of the
// handmade descriptor case above. Its stored archive in the tool list opens because the sizes
// stand in the header.
TEST(ZipReader, BsdtarStreamedDeflateIsRefused)
{
    TemporaryFolder folder;
    makeTree(folder.path());
    ASSERT_EQ(run({"bsdtar", "-a", "-cf", "s.zip", "pack"}, nullptr, folder.path()), 0);
    File file;
    EXPECT_EQ(file.openZip("%s", folder.file("s.zip").c_str()), nullptr);
    EXPECT_EQ(file.error(), File::notAnArchive);
}

TEST(ZipReader, EntriesWithImpossibleSizesAreNotExtracted)
{
    // Each member lies about one size; the scan accepts them, extraction refuses them.
    std::vector<uint8_t> bytes;
    // The data is appended from its own argument and the member's data field is not used. The
    // compressed size given always equals the bytes appended, so the walk reaches the next header
    // in spite of the false uncompressed size.
    auto add = [&](const Member& m, uint32_t compressed, uint32_t uncompressed, const std::string& data) {
        std::vector<uint8_t> record = localRecord(m, compressed, uncompressed);
        bytes.insert(bytes.end(), record.begin(), record.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
    };
    using namespace std::string_literals;
    add({"stored_claims_more", ""}, 4, 4000, "abcd");
    // The s suffix keeps the zero bytes. As a plain literal the text would end at the first one,
    // giving 1 byte where the header says 4, and the following header would be missed.
    add({"deflate_bomb_claim", "", 20, 0, 8}, 4, 0xFFFFFFF0u, "\x03\x00\x00\x00"s);
    // The low three bits of 0xFF announce a last block of the reserved type 3, which a deflate
    // decoder has to reject at once.
    add({"corrupt_deflate", "", 20, 0, 8}, 4, 10, "\xFF\xFF\xFF\xFF");
    add({"deflate_short_output", "", 20, 0, 8}, 2, 10, "\x03\x00"s); // empty stream, 10 claimed
    add({"good", ""}, 2, 2, "ok");
    std::vector<uint8_t> end = endRecord();
    bytes.insert(bytes.end(), end.begin(), end.end());

    File file;
    ASSERT_NE(file.openMemory(bytes.data(), int32_t(bytes.size())), nullptr);
    for (const char* name : {"stored_claims_more", "deflate_bomb_claim", "corrupt_deflate", "deflate_short_output"})
        EXPECT_TRUE(extracted(file, name).empty()) << name;
    // The good member comes last, so the four refused extractions must not harm the archive or the
    // entries after them.
    EXPECT_EQ(extracted(file, "good"), bytesOf("ok"));
}

TEST(ZipReader, ACommentCutShortStillEndsTheArchive)
{
    std::vector<uint8_t> bytes = archiveOf({{"a", "1"}});
    // The last two bytes hold the comment length, low byte first, so this sets it to 50 with no
    // comment bytes behind it.
    bytes[bytes.size() - 2] = 50; // a 50-byte comment that is not there
    File file;
    EXPECT_NE(file.openMemory(bytes.data(), int32_t(bytes.size())), nullptr);
}

// An independent descrambler: the table is the key's bytes from the least significant up,
// each group of four the previous one rotated left by one bit.
const char* kDescramble = R"(
import sys
key = int(sys.argv[3], 16)
w = int.from_bytes(key.to_bytes(4, 'little'), 'big')
table = b''
for _ in range(32):
    table += w.to_bytes(4, 'big')
    w = ((w << 1) | (w >> 31)) & 0xFFFFFFFF
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(bytes(b ^ table[i % 128] for i, b in enumerate(data)))
)";

// The script's table has 32 groups of 4 bytes and repeats after 128. For the key 0x11223344 it
// starts with 44 33 22 11, and one rotation to the left gives 88 66 44 22. XOR undoes itself, so
// the same table scrambles and descrambles.
TEST(ZipReader, ScrambledPackageRoundTripsAndDescramblesIndependently)
{
    TemporaryFolder folder;
    makeTree(folder.path());
    ASSERT_EQ(run({"zip", "-qr", "plain.zip", "pack"}, nullptr, folder.path()), 0);
    const std::vector<uint8_t> plain = readBytes(folder.file("plain.zip"));

    File file;
    file.setScrambleKey(ScrambleKey::expansion);
    // The result is the number of plain bytes, so scrambling adds no header and no padding. The
    // vector still owns these bytes and they are compared again below, hence keepData.
    ASSERT_EQ(file.saveWhole("%s", plain.data(), int32_t(plain.size()), File::keepData, folder.file("pack.orp").c_str()),
              int32_t(plain.size()));
    const std::vector<uint8_t> scrambled = readBytes(folder.file("pack.orp"));
    EXPECT_NE(std::memcmp(scrambled.data(), "PK", 2), 0);

    // The key set before saving still applies to this open, which is how the scrambled file can be
    // read.
    ASSERT_NE(file.openZip("%s", folder.file("pack.orp").c_str()), nullptr);
    std::string text;
    ASSERT_EQ(run({"unzip", "-p", folder.file("plain.zip"), "pack/sub/text.txt"}, &text), 0);
    EXPECT_EQ(extracted(file, "pack/sub/text.txt"), bytesOf(text));

    char key[16];
    // Eight padded hex digits and the terminator fit into the 16 bytes; the script turns them back
    // into a number with base 16.
    std::snprintf(key, sizeof key, "%08X", ScrambleKey::expansion);
    ASSERT_EQ(run({"python3", "-c", kDescramble, folder.file("pack.orp"), folder.file("back.zip"), key}), 0);
    // Comparing with the original archive byte for byte shows that saving changed nothing but the
    // scrambling.
    EXPECT_EQ(readBytes(folder.file("back.zip")), plain);
    std::string report;
    EXPECT_EQ(run({"unzip", "-t", folder.file("back.zip")}, &report), 0) << report;

    // With another key the package is not an archive.
    file.setScrambleKey(ScrambleKey::skin);
    // The wrong key yields bytes with no valid structure, and the failure is reported like that of
    // any other file that is not an archive.
    EXPECT_EQ(file.openZip("%s", folder.file("pack.orp").c_str()), nullptr);
    EXPECT_EQ(file.error(), File::notAnArchive);
}

} // namespace
