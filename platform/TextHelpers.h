#pragma once

#include <cstddef>

namespace orvan {

// Helpers on zero-terminated 8-bit strings. Character classes are plain ASCII; characters
// compare as signed bytes, so bytes 0x80..0xFF sort below every ASCII character.

// The ordering of names used by every catalog and sorted list: case-insensitive, blanks
// skipped, digit runs compared as numbers ("Bass 2" < "Bass 10"), runs with a leading zero
// digit by digit ("x010" < "x09"). Names equal in that order fall back to a plain
// case-insensitive comparison so that the order stays total.
int naturalCompare(const char* a, const char* b);

// Both positions at a digit. Runs without leading zeros: the longer run is the greater.
int compareDigitRuns(const char* a, const char* b);
// Both positions at a digit. Runs compared like fractional digits.
int compareZeroDigitRuns(const char* a, const char* b);

// Levenshtein distance; the term's characters are lower-cased, the token's taken as they are.
int editDistance(const char* term, const char* token);

// Best similarity 0..100 of the term against the lower-cased tokens of the name.
int fuzzyScore(const char* name, const char* term);

// Fills size bytes of dst with 0, then copies at most size - 1 characters of src.
void copyBounded(char* dst, const char* src, size_t size);

char* toForwardSlashes(char* text);
// Replaces characters that cannot stand in a file name (\ / : * ? " < > |) by '_'.
char* sanitizeFileName(char* text);

// The part of path after its last backslash (or, without one, after its last slash), cut at
// its last dot, into dst of dstSize bytes.
void baseNameNoExtension(char* dst, size_t dstSize, const char* path);

void toUpperInPlace(char* text);
void toLowerInPlace(char* text);

// Copies src up to the first delimiter (or its end) into dst of dstSize bytes, replacing each
// character from by to, and terminates dst. Returns the position after the delimiter, or the
// position of src's terminating zero when the delimiter does not occur.
const char* copyField(char* dst, size_t dstSize, const char* src, char delimiter, char from, char to);

// A copy from the general allocator (release with std::free); null for null.
char* duplicateString(const char* text);

// True when part occurs in text, case-insensitively (both considered up to 259 characters).
bool findNoCase(const char* text, const char* part);

// ASCII character classes shared by the platform code.
inline bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isAsciiUpper(int c) { return c >= 'A' && c <= 'Z'; }
inline bool isAsciiLower(int c) { return c >= 'a' && c <= 'z'; }
inline bool isAsciiAlpha(int c) { return isAsciiUpper(c) || isAsciiLower(c); }
inline bool isAsciiSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline char asciiToUpper(char c) { return isAsciiLower(c) ? char(c - 'a' + 'A') : c; }
inline char asciiToLower(char c) { return isAsciiUpper(c) ? char(c - 'A' + 'a') : c; }

// Case-insensitive comparison of two whole strings, bytes taken unsigned.
int compareNoCase(const char* a, const char* b);

} // namespace orvan
