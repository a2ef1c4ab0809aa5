// Whole-text matching without backtracking. Every node is matched together with its
// follower (the next node of its chain, or the enclosing group's or repeat's follower), which
// a repeat tests after each step to decide where to stop. Those tests nest with the repeats,
// so a pattern of nested repeats over a long text can take polynomial time of a high degree:
// a match gives up after kStepBudget node matches and reports no match, so that a skin's or
// an archive's pattern cannot stall the thread that asks.
#include <cstring>

#include "platform/Regex.h"

namespace orvan {

namespace {

namespace T = RegexNodeType;

bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isAlpha(unsigned char c) { return isUpper(c) || isLower(c); }
bool isAlnum(unsigned char c) { return isAlpha(c) || isDigit(c); }
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool isPunct(unsigned char c) { return c > 0x20 && c < 0x7F && !isAlnum(c); }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool matchesClassLetter(int letter, unsigned char c)
{
    switch (letter) {
    case 'a': return isAlpha(c);
    case 'A': return !isAlpha(c);
    case 'c': return isControl(c);
    case 'C': return !isControl(c);
    case 'd': return isDigit(c);
    case 'D': return !isDigit(c);
    case 'p': return isPunct(c);
    case 'P': return !isPunct(c);
    case 's': return isSpace(c);
    case 'S': return !isSpace(c);
    case 'w': return isAlnum(c) || c == '_';
    case 'W': return !isAlnum(c) && c != '_';
    case 'x': return isHex(c);
    case 'X': return !isHex(c);
    case 'l': return isLower(c);
    case 'u': return isUpper(c);
    default: return false;
    }
}

// Far above what any sensible pattern needs on a text of a few kilobytes (well under a
// second), far below a stall.
constexpr long kStepBudget = long(1) << 24;

// What follows a node: a node and what follows that one's chain.
struct Follower {
    int32_t node;
    const Follower* outer;
};

class Matcher {
public:
    Matcher(const Regex& regex, const unsigned char* text, size_t length)
        : nodes_(regex.nodes), text_(text), length_(static_cast<long>(length))
    {
    }

    // The end of the match of node n at pos, or -1.
    long match(int32_t n, long pos, const Follower* follower) const
    {
        if (--stepsLeft_ < 0)
            return -1;
        const RegexNode& node = nodes_[static_cast<size_t>(n)];
        switch (node.type) {
        case T::group:
        case T::plainGroup:
            return matchChain(node.left, pos, follower);
        case T::alternation: {
            const long left = matchChain(node.left, pos, follower);
            return left >= 0 ? left : matchChain(node.right, pos, follower);
        }
        case T::repeat:
            return matchRepeat(node, pos, follower);
        case T::startOfText:
            return pos == 0 ? pos : -1;
        case T::endOfText:
            return pos == length_ ? pos : -1;
        case T::wordBoundary:
            return atWordBoundary(pos) == (node.left == 'b') ? pos : -1;
        default:
            if (pos >= length_ || !matchesCharacter(node, text_[pos]))
                return -1;
            return pos + 1;
        }
    }

    // True once the step budget ran out: the match's result means nothing.
    bool gaveUp() const { return stepsLeft_ < 0; }

private:
    long matchChain(int32_t first, long pos, const Follower* outer) const
    {
        for (int32_t c = first; c != -1 && pos >= 0; c = nodes_[static_cast<size_t>(c)].next) {
            const Follower next{nodes_[static_cast<size_t>(c)].next, outer};
            pos = match(c, pos, next.node != -1 ? &next : outer);
        }
        return pos;
    }

    long matchRepeat(const RegexNode& node, long pos, const Follower* follower) const
    {
        const long minimum = (node.right >> 16) & 0xFFFF, maximum = node.right & 0xFFFF;
        const bool unbounded = maximum == regexUnbounded;
        auto inRange = [&](long count) { return count >= minimum && (unbounded || count <= maximum); };

        // A follower that is itself an optional repeat is never tested: it always matches.
        const Follower* stop = follower;
        if (stop) {
            const RegexNode& f = nodes_[static_cast<size_t>(stop->node)];
            if (f.type == T::repeat && ((f.right >> 16) & 0xFFFF) == 0)
                stop = nullptr;
        }
        long count = 0;
        while (unbounded || count < maximum) {
            const long end = match(node.left, pos, follower);
            if (end < 0)
                break;
            ++count;
            if (end == pos) {
                // An element that matched nothing would match nothing forever: as many
                // times as the minimum asks, at this position.
                if (count < minimum)
                    count = minimum;
                break;
            }
            pos = end;
            if (stop && inRange(count)) {
                const RegexNode& f = nodes_[static_cast<size_t>(stop->node)];
                const Follower after{f.next, stop->outer};
                if (match(stop->node, pos, f.next != -1 ? &after : stop->outer) >= 0)
                    break;
            }
            if (pos >= length_)
                break;
        }
        return inRange(count) ? pos : -1;
    }

    bool atWordBoundary(long pos) const
    {
        auto spaceAt = [&](long k) { return k >= 0 && k < length_ && isSpace(text_[k]); };
        if (pos == length_)
            return pos == 0 || !spaceAt(pos - 1);
        if (pos == 0 && !spaceAt(0))
            return true;
        // Past the end counts as a non-space character.
        return spaceAt(pos) != spaceAt(pos + 1);
    }

    bool matchesCharacter(const RegexNode& node, unsigned char c) const
    {
        switch (node.type) {
        case T::anyCharacter:
            return true;
        case T::classLetter:
            return matchesClassLetter(node.left, c);
        case T::characterClass:
            return inClass(node.left, c);
        case T::negatedClass:
            return !inClass(node.left, c);
        default:
            return node.type == c;
        }
    }

    bool inClass(int32_t item, unsigned char c) const
    {
        for (; item != -1; item = nodes_[static_cast<size_t>(item)].next) {
            const RegexNode& n = nodes_[static_cast<size_t>(item)];
            if (n.type == T::range ? (c >= n.left && c <= n.right)
                                   : n.type == T::classLetter ? matchesClassLetter(n.left, c) : n.type == c)
                return true;
        }
        return false;
    }

    const std::vector<RegexNode>& nodes_;
    const unsigned char* text_;
    long length_;
    mutable long stepsLeft_ = kStepBudget;
};

} // namespace

bool regexMatch(const Regex* expression, const char* text, size_t length)
{
    if (!expression || expression->first < 0 || !text)
        return false;
    const Matcher matcher(*expression, reinterpret_cast<const unsigned char*>(text), length);
    const long end = matcher.match(expression->first, 0, nullptr);
    return !matcher.gaveUp() && end == static_cast<long>(length);
}

bool regexMatch(const Regex* expression, const char* text)
{
    return text && regexMatch(expression, text, std::strlen(text));
}

} // namespace orvan
