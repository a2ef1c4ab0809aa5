/*
 * Compares, searches, copies and rewrites zero-terminated strings for the rest of the program.
 * naturalCompare walks two names in step and hands digit runs to one of two run comparers;
 * fuzzyScore splits a name into tokens and rates each with editDistance. Copies into fixed buffers
 * mostly go through copyBounded, which cuts text that is too long. The functions share no mutable
 * state, and case changes affect ASCII letters only.
 */
#include "platform/TextHelpers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvan {

namespace {

constexpr size_t kFuzzyNameLimit = 255;
constexpr size_t kFindLimit = 259;

// Plain char is unsigned on some platforms; the cast gives the same order on all of them.
int signedByte(char c) { return static_cast<signed char>(c); }

bool isTokenDelimiter(char c)
{
    // strchr also finds the terminator of its list, so zero has to be excluded explicitly.
    return std::strchr(":;<>=/\\?[] ", c) != nullptr && c != '\0';
}

} // namespace

// A string that is a prefix of the other sorts first, since its terminator is the lowest unsigned
// byte.
int compareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = static_cast<unsigned char>(asciiToLower(*a));
        const int cb = static_cast<unsigned char>(asciiToLower(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int compareDigitRuns(const char* a, const char* b)
{
    int sign = 0;
    for (;; ++a, ++b) {
        const bool aDigit = isAsciiDigit(*a), bDigit = isAsciiDigit(*b);
        if (!aDigit && !bDigit)
            return sign;
        if (!aDigit)
            return -1;
        if (!bDigit)
            return 1;
        // Only the first difference is remembered, because length outranks it: "12" against "9"
        // notes -1 here, but the second run ends first and the result is 1.
        if (sign == 0 && *a != *b)
            sign = *a < *b ? -1 : 1;
    }
}

int compareZeroDigitRuns(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const bool aDigit = isAsciiDigit(*a), bDigit = isAsciiDigit(*b);
        if (!aDigit && !bDigit)
            return 0;
        if (!aDigit)
            return -1;
        if (!bDigit)
            return 1;
        // The first difference decides at once, whatever the lengths: "010" against "09" gives -1
        // because 1 < 9.
        if (*a != *b)
            return *a < *b ? -1 : 1;
    }
}

int naturalCompare(const char* a, const char* b)
{
    size_t i = 0, j = 0;
    for (;;) {
        while (a[i] == ' ')
            ++i;
        while (b[j] == ' ')
            ++j;
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            // One leading zero on either side is enough to switch both runs to digit-by-digit
            // order. Equal runs are not jumped over; the code below steps through their digits one
            // at a time.
            const int r = (a[i] == '0' || b[j] == '0') ? compareZeroDigitRuns(a + i, b + j)
                                                       : compareDigitRuns(a + i, b + j);
            if (r != 0)
                return r;
        }
        if (a[i] == '\0' && b[j] == '\0')
            return compareNoCase(a, b);
        const int ca = signedByte(asciiToUpper(a[i])), cb = signedByte(asciiToUpper(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
}

// Keeps a single row of the distance table: before each round, row[k] is the distance from the
// first t characters of term to the first k of token. "bas" against "bass" ends at 1. The caller
// lower-cases token if case is to be ignored.
int editDistance(const char* term, const char* token)
{
    const size_t termLength = std::strlen(term), tokenLength = std::strlen(token);
    if (termLength == 0)
        return static_cast<int>(tokenLength);
    if (tokenLength == 0)
        return static_cast<int>(termLength);

    int fixedRow[kFuzzyNameLimit + 2];
    std::vector<int> largeRow;
    int* row = fixedRow;
    if (tokenLength + 1 > sizeof fixedRow / sizeof fixedRow[0]) {
        largeRow.resize(tokenLength + 1);
        row = largeRow.data();
    }
    for (size_t k = 0; k <= tokenLength; ++k)
        row[k] = static_cast<int>(k);
    for (size_t t = 0; t < termLength; ++t) {
        const char c = asciiToLower(term[t]);
        // Holds the previous round's row[k - 1], which the inner loop has already overwritten by
        // the time it is needed.
        int diagonal = row[0];
        row[0] = static_cast<int>(t + 1);
        for (size_t k = 1; k <= tokenLength; ++k) {
            const int above = row[k];
            int best = diagonal + (c == token[k - 1] ? 0 : 1);
            if (above + 1 < best)
                best = above + 1;
            if (row[k - 1] + 1 < best)
                best = row[k - 1] + 1;
            diagonal = above;
            row[k] = best;
        }
    }
    return row[tokenLength];
}

// The term is compared whole, blanks included, with each token, and the best token counts. Only
// the first 255 characters of name are considered.
int fuzzyScore(const char* name, const char* term)
{
    char copy[kFuzzyNameLimit + 1];
    copyBounded(copy, name, sizeof copy);
    toLowerInPlace(copy);
    const int termLength = static_cast<int>(std::strlen(term));
    int best = 0;
    char* p = copy;
    while (*p) {
        while (*p && isTokenDelimiter(*p))
            ++p;
        if (!*p)
            break;
        char* start = p;
        while (*p && !isTokenDelimiter(*p))
            ++p;
        const char saved = *p;
        *p = '\0';
        const int tokenLength = static_cast<int>(p - start);
        const int total = termLength + tokenLength;
        // total is at least 1, as a token is never empty here. "bas" and "bass" give (7 - 1) * 100
        // / 7 = 85; two words of three letters with nothing in common still give 50.
        const int score = (total - editDistance(term, start)) * 100 / total;
        if (score > best)
            best = score;
        *p = saved;
    }
    return best;
}

void copyBounded(char* dst, const char* src, size_t size)
{
    if (!dst || size == 0)
        return;
    // Clearing first supplies the terminator and also means that src must not overlap dst.
    std::memset(dst, 0, size);
    if (!src)
        return;
    for (size_t k = 0; k + 1 < size && src[k]; ++k)
        dst[k] = src[k];
}

char* toForwardSlashes(char* text)
{
    if (text)
        for (char* p = text; *p; ++p)
            if (*p == '\\')
                *p = '/';
    return text;
}

char* sanitizeFileName(char* text)
{
    if (text)
        for (char* p = text; *p; ++p)
            if (std::strchr("\\/:*?\"<>|", *p))
                *p = '_';
    return text;
}

void baseNameNoExtension(char* dst, size_t dstSize, const char* path)
{
    if (!dst || !path || dstSize == 0)
        return;
    const char* start = std::strrchr(path, '\\');
    if (!start)
        start = std::strrchr(path, '/');
    start = start ? start + 1 : path;
    copyBounded(dst, start, dstSize);
    // Searches the copy, so dots in folder names before the last separator do not count:
    // "Kits.v2/Bass.01.wav" gives "Bass.01".
    if (char* dot = std::strrchr(dst, '.'))
        *dot = '\0';
}

void toUpperInPlace(char* text)
{
    if (text)
        for (char* p = text; *p; ++p)
            *p = asciiToUpper(*p);
}

void toLowerInPlace(char* text)
{
    if (text)
        for (char* p = text; *p; ++p)
            *p = asciiToLower(*p);
}

const char* copyField(char* dst, size_t dstSize, const char* src, char delimiter, char from, char to)
{
    if (!dst || !src || dstSize == 0)
        return src;
    size_t n = 0;
    const char* p = src;
    // Characters that do not fit are dropped, but the scan still runs to the delimiter, so the
    // returned position is right for the next field.
    for (; *p && *p != delimiter; ++p)
        if (n + 1 < dstSize)
            dst[n++] = (*p == from) ? to : *p;
    dst[n] = '\0';
    // A zero delimiter is found at the terminator itself.
    if (*p == delimiter)
        return p + 1;
    return p;
}

char* duplicateString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

bool findNoCase(const char* text, const char* part)
{
    if (!text || !part)
        return false;
    char t[kFindLimit + 1], q[kFindLimit + 1];
    copyBounded(t, text, sizeof t);
    copyBounded(q, part, sizeof q);
    toLowerInPlace(t);
    toLowerInPlace(q);
    // An empty part is found in every text.
    return std::strstr(t, q) != nullptr;
}

} // namespace orvan
