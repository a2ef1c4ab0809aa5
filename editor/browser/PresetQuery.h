#pragma once

#include <string>
#include <string_view>

namespace orvan {

// A saved search's query: "*" characters anywhere give the minimum rating, the first word is
// the term; a double quote before the term's end asks for fuzzy matching; a term beginning
// with "-", or shorter than three characters, matches name beginnings; others anywhere.
struct PresetQuery {
    enum class Match { Fuzzy, Prefix, Substring };

    static constexpr int kMaxRating = 5;
    static constexpr int kFuzzyThreshold = 80;
    static constexpr int kShortFuzzyThreshold = 90; // terms of fewer than 4 characters
    static constexpr size_t kShortFuzzyTerm = 4;
    static constexpr size_t kShortPrefixTerm = 3;

    int minimumRating = 0;
    Match match = Match::Substring;
    std::string term; // lower case
    int fuzzyThreshold = kFuzzyThreshold;

    static PresetQuery parse(std::string_view query);
    // Whether a preset name passes the term (the rating is checked by the caller).
    bool accepts(const char* name) const;
};

} // namespace orvan
