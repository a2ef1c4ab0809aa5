/*
 * Turns the text of a saved search into a rating limit, a term and a way of matching, then tests
 * preset names against that term. Parsing lower-cases the term once, so matching only has to fold
 * the name.
 */
#include "editor/browser/PresetQuery.h"

#include "platform/TextHelpers.h"

#include <cstring>

namespace orvan {

// Stars count even after the term has ended, up to five. For example, "pad **" gives the term
// "pad" and a minimum rating of 2.
PresetQuery PresetQuery::parse(std::string_view query)
{
    PresetQuery q;
    bool fuzzy = false;
    bool termEnded = false;
    for (char c : query) {
        if (c == '*') {
            if (q.minimumRating < kMaxRating)
                ++q.minimumRating;
            continue;
        }
        if (termEnded)
            continue;
        if (c == ' ') {
            // Leading spaces don't end the term, since it is still empty.
            termEnded = !q.term.empty();
            continue;
        }
        if (c == '"') {
            fuzzy = true;
            continue;
        }
        q.term += asciiToLower(c);
    }
    if (fuzzy) {
        q.match = Match::Fuzzy;
        q.fuzzyThreshold = q.term.size() < kShortFuzzyTerm ? kShortFuzzyThreshold : kFuzzyThreshold;
    } else if (!q.term.empty() && q.term[0] == '-') {
        q.match = Match::Prefix;
        q.term.erase(0, 1);
    } else if (q.term.size() < kShortPrefixTerm) {
        q.match = Match::Prefix;
    }
    return q;
}

// An empty term accepts any name, leaving the rating as the sole filter. Fuzzy scores must exceed
// the threshold, not just reach it.
bool PresetQuery::accepts(const char* name) const
{
    if (term.empty())
        return true;
    if (match == Match::Fuzzy)
        return fuzzyScore(name, term.c_str()) > fuzzyThreshold;
    const size_t n = term.size();
    if (match == Match::Prefix) {
        for (size_t i = 0; i < n; ++i)
            if (!name[i] || asciiToLower(name[i]) != term[i])
                return false;
        return true;
    }
    // Substring: compare in place, lower-casing as we go.
    const char first = term[0];
    for (const char* p = name; *p; ++p) {
        if (asciiToLower(*p) != first)
            continue;
        size_t i = 1;
        while (i < n && p[i] && asciiToLower(p[i]) == term[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

} // namespace orvan
