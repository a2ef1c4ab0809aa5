/*
 * Checks the regular expression engine in three ways: patterns with known answers, patterns that
 * must be refused with a given message, and random patterns compared with Python. The engine does
 * not go back on a repeat or alternative once chosen, so it can miss matches that Python finds.
 * The comparison therefore has two forms: patterns built so that this makes no difference must
 * agree both ways, while for freely made ones only the matches found here are held against Python.
 * The random cases go to the script in one file, and its answers come back as one character per
 * case in the same order.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/RegexPattern.h"

using namespace orvan;

namespace {

// Null when the pattern does not compile.
struct Outcome {
    bool compiled;
    bool matched;
};

// Compiles, matches and frees in one call, so no expression outlives it. A refused pattern gives
// false for both members, so a caller that expects a mismatch has to look at compiled as well.
Outcome matchOf(const std::string& pattern, const std::string& text)
{
    const char* message = nullptr;
    Regex* regex = regexCompile(pattern.c_str(), &message);
    if (!regex)
        return {false, false};
    const bool matched = regexMatch(regex, text.data(), text.size());
    regexFree(regex);
    return {true, matched};
}

// In the first case x+ stops after one x, because the next x fits the element that follows. The y
// then meets the third x and the match fails, though an engine that backtracks would find one. In
// the same way (a|ab)c settles for a, and c then meets the b.
TEST(Regex, MatchesWholeTexts)
{
    struct Case {
        const char* pattern;
        std::string text;
        bool expected;
    } cases[] = {
        // The repeat stops as soon as what follows could start.
        {"x+xy", "xxxy", false},
        {"x+y", "xxxy", true},
        {"[a-c]+x", "abcx", true},
        {"[^0-9]?", "", true},
        {"[^0-9]?", "q", true},
        {"[^0-9]?", "1", false},
        // The first alternative that matches wins.
        {"(ab|a)c", "abc", true},
        {"(a|ab)c", "abc", false},
        {"x{2,3}", "x", false},
        {"x{2,3}", "xx", true},
        {"x{2,3}", "xxx", true},
        {"x{2,3}", "xxxx", false},
        {"x{2}", "xx", true},
        {"x{2,}", "xxxxx", true},
        {"x{0}", "", true},
        {"ab", "abc", false},
        {"ab", "ab", true},
        // An info member inside a folder, never at the root.
        {".*\\!Info\\.oed$", "Name/!Info.oed", true},
        {".*\\!Info\\.oed$", "!Info.oed", false},
        // Elements that can match nothing end their repeat.
        {"(a*)*b", "b", true},
        {"(a*)*b", "aaab", true},
        {"(a*)*b", "aaa", false},
        {"(a?){3}", "", true},
        {"(a?){3}", "a", false},   // the repeat ends at the end of the text, short of three
        {"(a?){2}", "a", false},
        {"(x*)+", "", true},
        {"($)*", "", true},
        // Class letters and escapes.
        {"\\d+", "0123456789", true},
        {"\\D", "5", false},
        {"\\w+", "a_Z9", true},
        {"\\W", "_", false},
        {"\\s\\S", "\tx", true},
        {"\\x+", "09afAF", true},
        {"\\X", "g", true},
        {"\\l\\u", "aB", true},
        {"\\l", "A", false},
        {"\\a\\A", "z1", true},
        {"\\p\\P", "!a", true},
        {"\\c\\C", "\x01" "a", true},
        {"\\n\\t\\r\\f\\v", "\n\t\r\f\v", true},
        {"\\.", ".", true},
        {"\\.", "a", false},
        {"[\\]]", "]", true},
        {"[\\d_]+", "1_2", true},
        {"[\\t-\\r]", "\n", true},
        {"[a-]", "-", true},
        {"[-a]", "-", true},
        {"[^a-c\\d]", "d", true},
        {"[^a-c\\d]", "5", false},
        // "^" anchors only at the start; "*" and "+" at the start of a sequence are literals;
        // "?" and "{" after a repeat start a literal element.
        {"^ab", "ab", true},
        {"a^b", "a^b", true},
        {"a|^b", "b", true},
        {"a$b", "a$b", false},
        {"*a", "*a", true},
        {"a|+b", "+b", true},
        {"a*?", "aa?", true},
        {"a?{", "a{", true},
        {"(?:ab)+", "abab", true},
        {"a.c", "a\xFF" "c", true},
        // Word boundaries are taken at white space.
        {"a\\b", "a", true},
        {"a\\B", "a", false},
        {"a\\b b", "a b", true},
        {"a\\bb", "ab", false},
        {"\\b", "", true},
        // Counts reach 65534; an open repeat has no upper limit.
        {"a{65534}", std::string(65534, 'a'), true},
        {"a*", std::string(70000, 'a'), true},
        {"a+b", std::string(70000, 'a') + "b", true},
        // Repeats whose follower tests nest five deep give up after a bounded number of steps
        // (here, where there is nothing to find, that took minutes).
        {"(.*(.*(.*(.*(.*x)))))", std::string(400, 'a'), false},
    };
    for (const Case& c : cases) {
        const Outcome outcome = matchOf(c.pattern, c.text);
        // Checked apart from the match, since a refused pattern would otherwise pass for each case
        // that expects false.
        EXPECT_TRUE(outcome.compiled) << c.pattern;
        // The text is cut to 40 characters because some cases are tens of thousands long.
        EXPECT_EQ(outcome.matched, c.expected) << c.pattern << " on \"" << c.text.substr(0, 40) << "\"";
    }
}

TEST(Regex, ReportsCompileErrorsWithTheirTexts)
{
    struct Case {
        const char* pattern;
        const char* message;
    } cases[] = {
        {"[z-a]", "invalid range"},
        {"[]", "empty class"},
        {"[^]", "empty class"},
        {"(a", "expected paren"},
        {"()", "expected paren"},
        {"[abc", "expected paren"},
        {"a{2,3", "expected paren"},
        {"(?x)", "expected paren"},
        {"a{", "number expected"},
        {"a{,3}", "number expected"},
        {"a{1x}", ", or } expected"},
        {"a{1234567890}", "overflow in numeric constant"},
        {"a{65535}", "overflow in numeric constant"},
        {"a{1,99999}", "overflow in numeric constant"},
        {"[\\d-z]", "cannot use character classes in ranges"},
        {"a)", "unexpected character"},
        {"a**", "unexpected character"},
        {"a+*", "unexpected character"},
        {"", "letter expected"},
        {"a|", "letter expected"},
        {"a(", "letter expected"},
        {"a\x01", "letter expected"},
        {"a\\", "letter expected"},   // a trailing backslash
        {"[a-\\", "letter expected"},
        {"a\xC3\xA9", "letter expected"}, // bytes above 0x7E only escaped
    };
    for (const Case& c : cases) {
        // Starts null, so the check below proves that the failed compile set it.
        const char* message = nullptr;
        Regex* regex = regexCompile(c.pattern, &message);
        EXPECT_EQ(regex, nullptr) << c.pattern;
        // The expression is null here, and freeing it has to be harmless.
        regexFree(regex);
        ASSERT_NE(message, nullptr) << c.pattern;
        EXPECT_STREQ(message, c.message) << c.pattern;

        RegexPattern holder;
        // Caught by hand rather than with EXPECT_THROW, because the exception's text is compared
        // too.
        try {
            holder.compile(c.pattern);
            ADD_FAILURE() << "no exception for " << c.pattern;
        } catch (const TRexParseException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // A failed compile leaves the holder empty, and an empty holder matches nothing.
        EXPECT_EQ(holder.expression(), nullptr);
        EXPECT_FALSE(holder.matches("a"));
    }
}

TEST(Regex, HolderReplacesItsExpression)
{
    RegexPattern holder("a+");
    EXPECT_TRUE(holder.matches("aaa"));
    holder.compile("b");
    EXPECT_FALSE(holder.matches("aaa"));
    EXPECT_TRUE(holder.matches("b"));
    // The old expression goes even though the new one is refused: the b that matched just before
    // no longer does.
    EXPECT_THROW(holder.compile("("), TRexParseException);
    EXPECT_FALSE(holder.matches("b"));
    EXPECT_EQ(regexMatch(nullptr, "x"), false);
}

// ---- Agreement with Python's re.fullmatch -------------------------------------------------

using CharSet = std::bitset<256>;

// A part of a pattern with what the maker knows about it. The set first decides whether a repeat
// can run into its follower. For a whole sequence from deterministic, first stays empty and forms
// holds a single text.
struct Piece {
    std::string pattern;
    CharSet first;                  // characters a match can start with
    std::vector<std::string> forms; // texts the piece matches
};

// All choices come from one generator, so a fixed seed brings a failure back when the test is run
// again. An added or moved draw changes all the cases after it.
class PatternMaker {
public:
    explicit PatternMaker(uint32_t seed) : random_(seed) {}

    // The number n has to be positive, as the remainder by zero is undefined. Results run from 0
    // to n - 1.
    int below(int n) { return int(random_() % uint32_t(n)); }
    // The size of the array counts its closing zero, hence the 1 taken off.
    char letter() { return kAlphabet[below(int(sizeof kAlphabet) - 1)]; }

    // One character: a literal, a class, a class letter or the dot.
    Piece single()
    {
        Piece p;
        // Three of the six draws reach the default, so about half the pieces are plain literals.
        switch (below(6)) {
        case 0: {
            const char* classes[] = {"\\d", "\\s", "\\w", "\\D", "\\W", "\\S"};
            p.pattern = classes[below(6)];
            // The engine itself is asked about each of the 256 characters, so the set follows what
            // it accepts; whether Python sees the class the same way is left to the comparison.
            for (int c = 0; c < 256; ++c)
                p.first[size_t(c)] = regexMatch(p.pattern, std::string(1, char(c)));
            break;
        }
        case 1: {
            const bool negated = below(3) == 0;
            std::string body;
            CharSet set;
            for (int k = 0, n = 1 + below(3); k < n; ++k) {
                char a = letter(), b = letter();
                // A range needs two letters or two digits in rising order, such as a-x or 0-9. A
                // mixed pair would take in the characters between the two kinds, and a falling one
                // does not compile. If the pair does not qualify, only its first character is
                // used.
                if (below(3) == 0 && std::isalnum(static_cast<unsigned char>(a)) && std::isalnum(static_cast<unsigned char>(b)) &&
                    a < b && std::isalpha(static_cast<unsigned char>(a)) == std::isalpha(static_cast<unsigned char>(b))) {
                    body += std::string(1, a) + "-" + b;
                    for (int c = a; c <= b; ++c)
                        set[size_t(c)] = true;
                } else {
                    body += escapeInClass(a);
                    set[size_t(static_cast<unsigned char>(a))] = true;
                }
            }
            p.pattern = std::string("[") + (negated ? "^" : "") + body + "]";
            // Negation flips all 256 characters, not just those of the alphabet; the loop at the
            // end narrows the forms down again.
            p.first = negated ? ~set : set;
            break;
        }
        case 2:
            p.pattern = ".";
            p.first.set();
            p.first[size_t('\n')] = false; // never in our texts
            break;
        default: {
            const char c = letter();
            p.pattern = escape(c);
            p.first[size_t(static_cast<unsigned char>(c))] = true;
            break;
        }
        }
        // Forms are limited to the alphabet that the texts are made of, while first keeps the full
        // set for the overlap test.
        for (int c = 0; c < 256; ++c)
            if (p.first[size_t(c)] && std::string(kAlphabet).find(char(c)) != std::string::npos)
                p.forms.push_back(std::string(1, char(c)));
        // The list must not be empty, because deterministic draws an index below its size.
        if (p.forms.empty())
            p.forms.push_back(std::string(1, char(0x7F)));
        return p;
    }

    // A group of fixed alternatives with distinct first characters.
    Piece group()
    {
        Piece p;
        std::string body;
        for (int k = 0, n = 1 + below(3); k < n; ++k) {
            std::string word;
            char c = letter();
            // A first character already in use drops the alternative, so the group can have fewer
            // than drawn but has at least one. With distinct first characters at most one
            // alternative can fit, and taking the first that matches loses nothing: ab|a cannot
            // come up.
            if (p.first[size_t(static_cast<unsigned char>(c))])
                continue;
            p.first[size_t(static_cast<unsigned char>(c))] = true;
            word += c;
            for (int m = below(3); m > 0; --m)
                word += letter();
            // The pattern gets the escaped word and the forms get the raw one, so a.b is written
            // a\.b in the pattern only.
            std::string escaped;
            for (char w : word)
                escaped += escape(w);
            body += (body.empty() ? "" : "|") + escaped;
            p.forms.push_back(word);
        }
        p.pattern = std::string(below(2) ? "(" : "(?:") + body + ")";
        return p;
    }

    // A sequence in which greedy choices without backtracking lose nothing: what a repeat
    // repeats can never start what follows it.
    Piece deterministic()
    {
        std::vector<Piece> items;
        std::vector<std::string> quantifiers;
        for (int k = 0, n = 1 + below(5); k < n; ++k) {
            items.push_back(below(4) == 0 ? group() : single());
            quantifiers.push_back(below(2) ? randomQuantifier() : "");
        }
        // Drop repeats whose follower overlaps them or can match nothing.
        for (size_t k = 0; k + 1 < items.size(); ++k) {
            if (quantifiers[k].empty())
                continue;
            // In [a-c]+b the repeat could take the b that its follower needs, so it is dropped. A
            // follower that may match nothing would let the element after it meet the repeat,
            // which is not checked here, so the repeat goes as well. The follower's own quantifier
            // may still be dropped on the next round; the test is then stricter than needed but
            // not wrong.
            if ((items[k].first & items[k + 1].first).any() || canBeEmpty(quantifiers[k + 1]))
                quantifiers[k].clear();
        }
        Piece whole;
        whole.pattern = below(5) == 0 ? "^" : "";
        std::string text;
        for (size_t k = 0; k < items.size(); ++k) {
            whole.pattern += items[k].pattern + quantifiers[k];
            const auto [low, high] = bounds(quantifiers[k]);
            // Both bounds are included: for {1,3} this is 1 plus 0 to 2.
            const int count = low + below(high - low + 1);
            // A form is drawn anew for each round, so [a-c]{2} can give ab as well as aa.
            for (int r = 0; r < count; ++r)
                text += items[k].forms[size_t(below(int(items[k].forms.size())))];
        }
        if (below(5) == 0)
            whole.pattern += "$";
        whole.forms.push_back(text);
        return whole;
    }

    // Any pattern over the syntax both engines share.
    std::string anything(int depth = 0)
    {
        std::string out;
        for (int k = 0, n = 1 + below(4); k < n; ++k) {
            // Groups open at depths 0 and 1 only, which ends the recursion.
            if (depth < 2 && below(4) == 0) {
                out += below(2) ? "(" : "(?:";
                out += anything(depth + 1);
                if (below(3) == 0)
                    out += "|" + anything(depth + 1);
                out += ")";
            } else {
                out += single().pattern;
            }
            if (below(2))
                out += randomQuantifier();
        }
        // The added alternative is made at depth 1, so it cannot add a further one of its own.
        if (depth == 0 && below(5) == 0)
            out += "|" + anything(1);
        return out;
    }

    // Makes one random change to a matching text: a character removed, inserted or replaced, or
    // the whole text doubled. Two of the six draws leave it alone. Removing and replacing need a
    // character to work on, so an empty text passes through them unchanged.
    std::string mutate(std::string text)
    {
        switch (below(6)) {
        case 0:
            if (!text.empty())
                text.erase(size_t(below(int(text.size()))), 1);
            break;
        case 1:
            text.insert(size_t(below(int(text.size()) + 1)), 1, letter());
            break;
        case 2:
            if (!text.empty())
                text[size_t(below(int(text.size())))] = letter();
            break;
        case 3:
            text += text;
            break;
        default:
            break;
        }
        return text;
    }

    // Gives 0 to 6 characters, so the empty text is tried too.
    std::string randomText()
    {
        std::string text;
        for (int k = below(7); k > 0; --k)
            text += letter();
        return text;
    }

private:
    static constexpr char kAlphabet[] = "abcxyz019_ .-";

    // Inside this class the name hides the library's function of the same name. The pattern is
    // compiled again on each call, and one that is refused counts as no match.
    static bool regexMatch(const std::string& pattern, const std::string& text) { return matchOf(pattern, text).matched; }

    // Letters must stay bare, since a backslash turns several of them into classes or anchors: \b
    // is a word boundary, not a b. Punctuation gets the backslash, so a dot stands for itself.
    static std::string escape(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ' ? std::string(1, c) : std::string("\\") + c; }
    static std::string escapeInClass(char c) { return escape(c); }

    // The counts stay small to suit the short texts, at most {2,4}. Zero is among them, so {0} can
    // make an element match nothing.
    std::string randomQuantifier()
    {
        switch (below(6)) {
        case 0: return "*";
        case 1: return "+";
        case 2: return "?";
        case 3: return "{" + std::to_string(below(3)) + "}";
        case 4: return "{" + std::to_string(below(2)) + ",}";
        default: {
            const int low = below(3);
            return "{" + std::to_string(low) + "," + std::to_string(low + below(3)) + "}";
        }
        }
    }

    static bool canBeEmpty(const std::string& quantifier) { return bounds(quantifier).first == 0; }

    // Gives the lowest and highest number of rounds that deterministic may use for its text.
    // Repeats without an upper limit get a small one here, so * counts as 0 to 3; the pattern
    // itself stays open.
    static std::pair<int, int> bounds(const std::string& q)
    {
        if (q.empty())
            return {1, 1};
        if (q == "*")
            return {0, 3};
        if (q == "+")
            return {1, 3};
        if (q == "?")
            return {0, 1};
        int low = 0, high = 0;
        // Both numbers are read only from the form {1,3}. For {2} and {1,} one conversion
        // succeeds, and they go on to the lines below.
        if (std::sscanf(q.c_str(), "{%d,%d}", &low, &high) == 2)
            return {low, high};
        low = std::atoi(q.c_str() + 1);
        // A comma marks the open form: {1,} gives 1 to 3, while {2} gives 2 to 2.
        return {low, q.find(',') != std::string::npos ? low + 2 : low};
    }

    std::mt19937 random_;
};

// Writes two digits for each byte, so blanks and control characters cannot break up the line: "a
// b" becomes x612062.
std::string hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string out = "x"; // never empty, so that the line splits into two fields
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct OracleCase {
    std::string pattern;
    std::string text;
};

// Python's answers ('1', '0' or 'E') for each case.
std::string askPython(const std::vector<OracleCase>& cases)
{
    orvan::test::TemporaryFolder folder;
    {
        // The inner scope closes the stream, so the file is complete before Python starts.
        std::ofstream out(folder.file("cases"));
        for (const OracleCase& c : cases)
            out << hex(c.pattern) << ' ' << hex(c.text) << '\n';
    }
    std::string output;
    const int status = orvan::test::run(
        {"python3", std::string(ORVAN_SOURCE_DIR) + "/tests/platform/data/regex_oracle.py", folder.file("cases")}, &output);
    // ASSERT macros cannot be used in a function that returns a value. The callers compare the
    // number of answers with the number of cases before they index into them.
    EXPECT_EQ(status, 0);
    std::string answers;
    for (char c : output)
        if (c != '\n')
            answers += c;
    return answers;
}

TEST(RegexAgainstPython, AgreesWhereGreedyChoicesLoseNothing)
{
    PatternMaker maker(20240611);
    std::vector<OracleCase> cases;
    // Each of the 1,500 patterns gives four cases, one text built to match and three changed ones,
    // so 6,000 in all.
    for (int k = 0; k < 1500; ++k) {
        const Piece piece = maker.deterministic();
        cases.push_back({piece.pattern, piece.forms[0]});
        for (int m = 0; m < 3; ++m)
            cases.push_back({piece.pattern, maker.mutate(piece.forms[0])});
    }
    const std::string answers = askPython(cases);
    ASSERT_EQ(answers.size(), cases.size());
    int matched = 0, disagreements = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        const Outcome ours = matchOf(cases[k].pattern, cases[k].text);
        // A pattern refused by either engine is a failure here, because these are built only from
        // syntax that both accept.
        ASSERT_TRUE(ours.compiled) << cases[k].pattern;
        ASSERT_NE(answers[k], 'E') << cases[k].pattern;
        matched += ours.matched;
        // The counter moves only on a disagreement, and the first nine are printed; the total is
        // still checked at the end.
        if (ours.matched != (answers[k] == '1') && ++disagreements < 10)
            ADD_FAILURE() << "pattern " << cases[k].pattern << " text \"" << cases[k].text << "\": ours " << ours.matched;
    }
    EXPECT_EQ(disagreements, 0);
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(matched, int(cases.size()) / 4);
    // With 6,000 cases the matches must number more than 1,500 and fewer than 4,500.
    EXPECT_LT(matched, int(cases.size()) * 3 / 4);
}

TEST(RegexAgainstPython, EveryMatchWeFindIsOnePythonFinds)
{
    PatternMaker maker(777);
    std::vector<OracleCase> cases;
    for (int k = 0; k < 3000; ++k) {
        const std::string pattern = maker.anything();
        for (int m = 0; m < 4; ++m)
            cases.push_back({pattern, maker.randomText()});
    }
    const std::string answers = askPython(cases);
    ASSERT_EQ(answers.size(), cases.size());
    int ours = 0, failures = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        const Outcome outcome = matchOf(cases[k].pattern, cases[k].text);
        // Passes over what either engine refuses and what ours does not match: a missed match is
        // allowed here, a false one is not.
        if (!outcome.compiled || answers[k] == 'E' || !outcome.matched)
            continue;
        ++ours;
        if (answers[k] != '1' && ++failures < 10)
            ADD_FAILURE() << "pattern " << cases[k].pattern << " text \"" << cases[k].text << "\"";
    }
    EXPECT_EQ(failures, 0);
    // Keeps the test from passing merely because nearly all of the 12,000 cases were skipped.
    EXPECT_GT(ours, 500);
}

} // namespace
