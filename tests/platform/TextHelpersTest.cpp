/*
 * Pins down the text helpers with tables of inputs and expected results: natural ordering, fuzzy
 * matching, field and path splitting, and in-place conversions. The table loops attach the inputs
 * to their checks, so a failing row can be told from the message. Further checks cover buffer
 * limits, null arguments and bytes above 0x7F. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/TextHelpers.h"

using namespace orvan;

namespace {

// Reduces a comparison result to -1, 0 or 1, since the tests rely on its sign and not on its size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(NaturalCompare, OrdersPairs)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"x9", "x10", -1},         // runs compared as numbers
        {"x010", "x09", -1},       // leading zero: digit by digit
        {"01", "1", -1},
        {"Bass 2", "Bass 10", -1},
        {"Pad", "pad 1", -1},
        {"abc", "ABC", 0},
        {"Lead  A", "LeadA", -1},  // equal naturally, then ordered with the blanks
        {"a 1", "a1", -1},
        {"file2b", "file2a", 1},
        {"x100", "x99", 1},
        {"x12", "x13", -1},
        {"x007", "x7", -1},
        {"", "", 0},
        {"", "a", -1},
        {"a\xE9", "a", -1},       // bytes above 0x7F sort below everything
        {"a_", "aB", 1},           // '_' is above 'B' once upper-cased
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(naturalCompare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign. std::sort needs such a consistent order, and
        // a comparison that broke it could corrupt the sort in the next test.
        EXPECT_EQ(sign(naturalCompare(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(NaturalCompare, SortsAListAsABrowserShowsIt)
{
    std::vector<std::string> names = {"Pad 10", "pad 2", "Pad", "Bass", "Pad 1", "bass 01", "Pad 02"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return naturalCompare(a.c_str(), b.c_str()) < 0; });
    // "Pad 02" comes before "Pad 1" because the leading zero makes the digits compare one by one,
    // and 0 is below 1. "Pad 10" comes after "pad 2" because 10 and 2 compare as numbers.
    const std::vector<std::string> expected = {"Bass", "bass 01", "Pad", "Pad 02", "Pad 1", "pad 2", "Pad 10"};
    EXPECT_EQ(names, expected);
}

TEST(EditDistance, Table)
{
    // Insertions, deletions and substitutions cost one each, and swapped neighbours have no
    // cheaper step: "pda" against "pad" is 2. "ab" against "x" is one substitution and one
    // deletion, also 2.
    struct Case {
        const char* term;
        const char* token;
        int expected;
    } cases[] = {
        {"ab", "x", 2},   {"bas", "bass", 1}, {"", "abc", 3}, {"abc", "", 3},
        {"kitten", "sitting", 3}, {"PAD", "pad", 0}, // the term is lower-cased
        {"pad", "PAD", 3},                           // the token is not
        {"pda", "pad", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editDistance(c.term, c.token), c.expected) << c.term << " / " << c.token;

    const std::string longToken(400, 'a');
    // One substitution and 399 insertions make 400, so a long token must be measured in full and
    // not cut to a fixed length.
    EXPECT_EQ(editDistance("b", longToken.c_str()), 400);
}

TEST(FuzzyScore, Table)
{
    // The score is (term length + token length - distance) * 100 / (both lengths), rounded down,
    // for the best token of the name. For "pda" against "pad" that is (3 + 3 - 2) * 100 / 6 = 66.
    // The shorter token "2" must not pull the result down.
    struct Case {
        const char* name;
        const char* term;
        int expected;
    } cases[] = {
        {"Warm Pad 2", "pad", 100},
        {"Warm Pad 2", "pda", 66},
        {"Warm Pad 2", "warm", 100},
        {"Strings/Lush:Pad", "lush", 100},
        {"", "pad", 0},
        {"[]::", "pad", 0},      // nothing but delimiters: no token
        {"abc", "xyz", 50},     // all three substituted: (3 + 3 - 3) * 100 / 6
        {"Bass", "bas", 85},     // (3 + 4 - 1) * 100 / 7
    };
    for (const Case& c : cases)
        EXPECT_EQ(fuzzyScore(c.name, c.term), c.expected) << c.name << " / " << c.term;
}

TEST(CopyField, Table)
{
    struct Case {
        const char* src;
        // Characters equal to "from" are copied as "to"; the rows with zero for both copy the text
        // unchanged.
        char delimiter, from, to;
        const char* field;
        size_t consumed; // offset of the returned position
    } cases[] = {
        {"Name Author", ' ', 0, 0, "Name", 5},
        {"Name", ' ', 0, 0, "Name", 4},           // at the terminator
        {"a_b;rest", ';', '_', ' ', "a b", 4},
        {"abc", '\0', 0, 0, "abc", 4},             // past the terminator
        {";x", ';', 0, 0, "", 1},
    };
    for (const Case& c : cases) {
        char dst[32];
        const char* next = copyField(dst, sizeof dst, c.src, c.delimiter, c.from, c.to);
        EXPECT_STREQ(dst, c.field) << c.src;
        // The returned position is just past the delimiter, so "Name Author" consumes four letters
        // and the blank, 5 in all. A field that ends at the terminator stops on it, unless the
        // terminator is itself the delimiter.
        EXPECT_EQ(size_t(next - c.src), c.consumed) << c.src;
    }
}

TEST(CopyField, NeverWritesPastTheDestination)
{
    char dst[8];
    std::memset(dst, 'Z', sizeof dst);
    const char* src = "a-very-long-field,next";
    const char* next = copyField(dst, 5, src, ',', 0, 0);
    EXPECT_STREQ(dst, "a-ve");
    // A size of 5 allows four characters and the terminator, at indexes 0 to 4. Index 5 must
    // therefore keep its fill value.
    EXPECT_EQ(dst[5], 'Z');
    EXPECT_STREQ(next, "next"); // the whole field is still consumed
    EXPECT_EQ(copyField(nullptr, 5, src, ',', 0, 0), src);
}

TEST(BaseNameNoExtension, Table)
{
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:/Skins/Blue.osk", "Blue"},
        {"dir/file.tar.gz", "file.tar"},
        {"a\\b/c.d", "b/c"}, // a backslash wins over a later slash
        {"plain", "plain"},
        {"folder/", ""},
        {".hidden", ""},
    };
    for (const Case& c : cases) {
        char dst[260];
        baseNameNoExtension(dst, sizeof dst, c.path);
        EXPECT_STREQ(dst, c.expected) << c.path;
    }
    // Four bytes hold three characters and the terminator, so the name is cut to fit and still
    // ends properly.
    char small[4];
    baseNameNoExtension(small, sizeof small, "/x/abcdef.osk");
    EXPECT_STREQ(small, "abc");
}

TEST(StringHelpers, InPlaceConversionsAndCopies)
{
    char path[] = "C:\\Users\\me\\a.orp";
    EXPECT_STREQ(toForwardSlashes(path), "C:/Users/me/a.orp");
    EXPECT_EQ(toForwardSlashes(nullptr), nullptr);

    char name[] = "a\\b/c:d*e?f\"g<h>i|j.k";
    // The dot is kept, so the file's extension survives.
    EXPECT_STREQ(sanitizeFileName(name), "a_b_c_d_e_f_g_h_i_j.k");

    char mixed[] = "Mixed 12 \xE9x";
    toUpperInPlace(mixed);
    // Case conversion touches ASCII letters alone; the byte 0xE9 passes through in both
    // directions.
    EXPECT_STREQ(mixed, "MIXED 12 \xE9X");
    toLowerInPlace(mixed);
    EXPECT_STREQ(mixed, "mixed 12 \xE9x");

    char bounded[6];
    std::memset(bounded, 'Z', sizeof bounded);
    copyBounded(bounded, "abcdefgh", sizeof bounded);
    EXPECT_STREQ(bounded, "abcde");
    copyBounded(bounded, "ab", sizeof bounded);
    // The rest of the buffer is filled with zeros, not just terminated: two letters are followed
    // by four zero bytes, and nothing of "abcde" remains.
    EXPECT_EQ(std::memcmp(bounded, "ab\0\0\0\0", 6), 0);

    char* copy = duplicateString("text");
    EXPECT_STREQ(copy, "text");
    // The copy is released with free, so duplicateString has to allocate it in a matching way.
    std::free(copy);
    EXPECT_EQ(duplicateString(nullptr), nullptr);
}

TEST(FindNoCase, Table)
{
    EXPECT_TRUE(findNoCase("Warm PAD", "pad"));
    EXPECT_TRUE(findNoCase("abc", ""));
    EXPECT_FALSE(findNoCase("abc", "abcd"));
    EXPECT_FALSE(findNoCase(nullptr, "a"));
    // Only the first 259 characters of the text take part.
    std::string text(259, 'a');
    text += "needle";
    EXPECT_FALSE(findNoCase(text.c_str(), "needle"));
    // Dropping six characters moves the needle to indexes 253 to 258, which just fits into the
    // first 259.
    EXPECT_TRUE(findNoCase(text.substr(6).c_str(), "NEEDLE"));
}

} // namespace
