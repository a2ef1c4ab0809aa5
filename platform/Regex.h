#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvan {

// A small regular-expression engine over 8-bit text that answers whether a pattern matches a
// whole text. It never backtracks into a finished repeat or alternation: a repeat stops as
// soon as the element after it could start and its count is in range, and the first
// alternative that matches wins.

namespace RegexNodeType {
// 0..255: a literal character.
constexpr int32_t repeat = 256;        // left: element; right: minimum << 16 | maximum
constexpr int32_t alternation = 257;   // left, right: first nodes of the two alternatives
constexpr int32_t group = 258;         // left: first node of the content; right: group number
constexpr int32_t plainGroup = 259;    // non-capturing
constexpr int32_t anyCharacter = 260;
constexpr int32_t characterClass = 261;   // left: first item
constexpr int32_t classLetter = 262;      // left: the letter (d, w, s ...)
constexpr int32_t negatedClass = 263;     // left: first item
constexpr int32_t range = 264;            // left, right: first and last character
constexpr int32_t endOfText = 266;
constexpr int32_t startOfText = 267;
constexpr int32_t wordBoundary = 268;     // left: 'b' or 'B'
} // namespace RegexNodeType

constexpr int32_t regexUnbounded = 65535; // a repeat maximum meaning "no maximum"

struct RegexNode {
    int32_t type = 0;
    int32_t left = -1;
    int32_t right = -1;
    int32_t next = -1; // the following element of a sequence or item of a class
};

struct Regex {
    std::string pattern;
    std::vector<RegexNode> nodes;
    int32_t first = -1;
    int32_t groupCount = 0;
};

// The compiled expression, or null with message set to the reason.
Regex* regexCompile(const char* pattern, const char** message);
bool regexMatch(const Regex* expression, const char* text);
bool regexMatch(const Regex* expression, const char* text, size_t length);
void regexFree(Regex* expression);

} // namespace orvan
