#include "plugin/model/ChunkEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace orvan {
namespace {

// Serialised entries written by hand, so the reader is checked against the format rather than
// against the writer.
struct EntryBytes {
    std::vector<uint8_t> bytes;

    EntryBytes& entry(const char* key, int32_t size, uint8_t fill, int32_t present = -1)
    {
        const size_t at = bytes.size();
        const int32_t stored = present < 0 ? size : present;
        bytes.resize(at + 16 + size_t((stored + 15) & ~15), 0);
        std::memcpy(&bytes[at], key, strnlen(key, 12));
        const uint32_t u = uint32_t(size);
        for (int i = 0; i < 4; ++i)
            bytes[at + 12 + i] = uint8_t(u >> (8 * i));
        std::memset(&bytes[at + 16], fill, size_t(stored));
        return *this;
    }
    EntryBytes& endRecord()
    {
        bytes.resize(bytes.size() + 16, 0);
        return *this;
    }
    EntryBytes& cut(size_t n)
    {
        bytes.resize(n);
        return *this;
    }
    int32_t read(void* target, const char* key, int32_t capacity) const
    {
        return readChunkEntry(target, key, capacity, bytes.data(), bytes.data() + bytes.size());
    }
};

TEST(ChunkEntryTest, WriteLaysOutKeySizeDataAndZeroPadding)
{
    uint8_t a[3] = {1, 2, 3};
    uint8_t b[16];
    std::memset(b, 0xEE, sizeof(b));
    uint8_t c[1] = {9};
    ChunkDirectory d;
    d.add("FIRST", a, 3);
    d.add("EMPTY", c, 0); // no data bytes: no entry
    d.add("TWELVE_CHARS", b, 16);
    EXPECT_EQ(chunkEntriesSize(d), 32 + 16 + 32);

    std::vector<uint8_t> out(80, 0xAA);
    ASSERT_EQ(writeChunkEntries(out.data(), out.size(), d), 64);
    const uint8_t first[32] = {'F', 'I', 'R', 'S', 'T', 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3};
    EXPECT_EQ(std::memcmp(out.data(), first, 32), 0);
    EXPECT_EQ(std::memcmp(&out[32], "TWELVE_CHARS\x10\0\0\0", 16), 0);
    EXPECT_EQ(out[48], 0xEE);
    EXPECT_EQ(out[64], 0xAA); // nothing written past the entries

    // A buffer too small for the next entry stops the writer before it.
    EXPECT_EQ(writeChunkEntries(out.data(), 40, d), 32);
}

TEST(ChunkEntryTest, ReadTakesTheFirstMatchBoundedByCapacity)
{
    EntryBytes e;
    e.entry("ALPHA", 5, 0x11).entry("BETA", 20, 0x22).entry("ALPHA", 5, 0x33).entry("PRESET_FX1_:", 2, 0x44).endRecord();
    struct Case {
        const char* key;
        int32_t capacity;
        int32_t result;
        int32_t copied;
        uint8_t fill;
    };
    const Case cases[] = {
        {"ALPHA", 8, 5, 5, 0x11},         // first match wins; a smaller entry fills the start
        {"BETA", 8, 20, 8, 0x22},         // a larger entry fills the section, the rest is ignored
        {"PRESET_FX1_:", 2, 2, 2, 0x44},  // 12-character key without terminator
        {"PRESET_FX1_:X", 2, 2, 2, 0x44}, // compared as texts of at most 12 characters
        {"GAMMA", 8, 0, 0, 0},
        {"ALPH", 8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        uint8_t target[8];
        std::memset(target, 0x5A, sizeof(target));
        EXPECT_EQ(e.read(target, c.key, c.capacity), c.result);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(target[i], i < c.copied ? c.fill : 0x5A) << i;
    }
}

// Entries that do not fit in what is left end the walk: nothing is copied from past the end.
TEST(ChunkEntryTest, MalformedEntriesEndTheWalk)
{
    struct Case {
        const char* what;
        EntryBytes entries;
        const char* key;
        int32_t result;
    };
    const Case cases[] = {
        {"size beyond the end", EntryBytes().entry("HUGE", 0x7FFFFFF0, 1, 4).entry("AFTER", 1, 2), "HUGE", 0},
        {"nothing after a huge size", EntryBytes().entry("HUGE", 0x7FFFFFF0, 1, 4).entry("AFTER", 1, 2), "AFTER", 0},
        {"negative size", EntryBytes().entry("NEG", -16, 1, 0).entry("AFTER", 1, 2), "AFTER", 0},
        {"size one past the end", EntryBytes().entry("ONE", 4, 1).cut(16 + 3), "ONE", 0},
        {"data fits, padding cut", EntryBytes().entry("ONE", 4, 1).cut(16 + 4), "ONE", 4},
        {"header cut", EntryBytes().entry("ONE", 1, 1).entry("TWO", 1, 2).cut(32 + 15), "TWO", 0},
        {"empty key ends the list", EntryBytes().entry("ONE", 1, 1).endRecord().entry("TWO", 1, 2), "TWO", 0},
        {"no entries", EntryBytes(), "ONE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t target[4] = {};
        EXPECT_EQ(c.entries.read(target, c.key, 4), c.result);
    }
    uint8_t target[4] = {};
    EXPECT_EQ(readChunkEntry(target, "ONE", 4, nullptr, nullptr), 0);
}

TEST(ChunkEntryTest, ReadEntriesFillsFieldsAndSkipsUnknownKeys)
{
    uint8_t a[4] = {}, b[4] = {7, 7, 7, 7}, c[40] = {};
    ChunkDirectory d;
    d.add("A", a, 4);
    d.add("B", b, 4);
    d.add("C", c, 40);
    EntryBytes e;
    e.entry("C", 40, 3).entry("STRANGER", 100, 9).entry("A", 2, 1).endRecord();
    // 40 rounds to 48, 2 to 16; "B" has no entry and keeps its bytes.
    EXPECT_EQ(readChunkEntries(d, e.bytes.data(), e.bytes.data() + e.bytes.size()), 64);
    const uint8_t wantA[4] = {1, 1, 0, 0}, wantB[4] = {7, 7, 7, 7};
    EXPECT_EQ(std::memcmp(a, wantA, 4), 0);
    EXPECT_EQ(std::memcmp(b, wantB, 4), 0);
    EXPECT_EQ(c[39], 3);
}

} // namespace
} // namespace orvan
