#pragma once

#include <stdexcept>

#include "platform/Regex.h"

namespace orvan {

// Raised by RegexPattern::compile with the compiler's message.
class TRexParseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Holds one compiled expression.
class RegexPattern {
public:
    RegexPattern() = default;
    explicit RegexPattern(const char* pattern) { compile(pattern); }
    ~RegexPattern() { release(); }
    RegexPattern(const RegexPattern&) = delete;
    RegexPattern& operator=(const RegexPattern&) = delete;

    // Replaces the held expression; throws TRexParseException when the pattern is invalid.
    void compile(const char* pattern);
    void release();
    const Regex* expression() const { return expression_; }
    // False when nothing is held.
    bool matches(const char* text) const { return expression_ && regexMatch(expression_, text); }

private:
    Regex* expression_ = nullptr;
};

} // namespace orvan
