// Pattern text to node array. Errors unwind to regexCompile, which owns the partial result.
#include <cstring>
#include <memory>

#include "platform/Regex.h"

namespace orvan {

namespace {

namespace T = RegexNodeType;

// Thrown from inside the recursion and caught in regexCompile. The message is one of the string
// literals below, so it outlives the unwinding and goes to the caller as it is.
struct CompileError {
    const char* message;
};

constexpr const char* kExpectedParen = "expected paren";
constexpr const char* kLetterExpected = "letter expected";
constexpr const char* kEmptyClass = "empty class";
constexpr const char* kInvalidRange = "invalid range";
constexpr const char* kClassInRange = "cannot use character classes in ranges";
constexpr const char* kOverflow = "overflow in numeric constant";
constexpr const char* kNumberExpected = "number expected";
constexpr const char* kCommaOrBrace = ", or } expected";
constexpr const char* kUnexpected = "unexpected character";

// Nine digits reach at most 999,999,999, which fits int32_t, so number cannot overflow before its
// own range test. Leading zeros count as digits.
constexpr int kMaxCountDigits = 9;

bool isPrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// strchr also finds the terminating zero, so c == 0 has to be ruled out first.
bool isClassLetter(unsigned char c) { return c != 0 && std::strchr("aAcCdDpPsSwWxXlu", c) != nullptr; }

int controlEscape(unsigned char c)
{
    switch (c) {
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return -1;
    }
}

// A recursive-descent parser: list reads alternatives, sequence the elements of one, element a
// single item with its repeat, and a group goes back to list. Each returns the index of the node
// that begins what it read, and its caller links that in. p_ only moves forward.
class Compiler {
public:
    Compiler(Regex& regex) : regex_(regex), p_(reinterpret_cast<const unsigned char*>(regex.pattern.c_str())) {}

    // Wraps the whole pattern in group 0, so the groups written in it count from 1. For "ab", node
    // 0 is the group with left 1, node 1 is 'a' with next 2, and node 2 is 'b'.
    void run()
    {
        regex_.first = newNode(T::group);
        regex_.nodes[regex_.first].right = regex_.groupCount++;
        const int32_t content = list();
        regex_.nodes[regex_.first].left = content;
        // list stops at a character it cannot use, such as the second star of "a**" or an unpaired
        // ")"; at this level only the end of the text may follow.
        if (peek() != 0)
            throw CompileError{kUnexpected};
    }

private:
    // Looks ahead without passing the terminating zero: a zero met on the way is the answer.
    unsigned char peek(size_t ahead = 0) const
    {
        for (size_t k = 0; k < ahead; ++k)
            if (p_[k] == 0)
                return 0;
        return p_[ahead];
    }

    int32_t newNode(int32_t type)
    {
        RegexNode node;
        node.type = type;
        regex_.nodes.push_back(node);
        return static_cast<int32_t>(regex_.nodes.size() - 1);
    }

    // The reference would dangle if newNode grew the array, so children are parsed into a local
    // index before their parent is looked up.
    RegexNode& node(int32_t index) { return regex_.nodes[static_cast<size_t>(index)]; }

    void expect(unsigned char c)
    {
        if (peek() != c)
            throw CompileError{kExpectedParen};
        ++p_;
    }

    // [^] sequence [| list]
    int32_t list()
    {
        int32_t result = -1;
        // "^" is an anchor only here, at the start of an alternative; later in a sequence
        // character takes it as a literal.
        if (peek() == '^') {
            ++p_;
            result = newNode(T::startOfText);
        }
        const int32_t elements = sequence();
        if (result != -1)
            node(result).next = elements;
        else
            result = elements;
        // The recursion nests to the right: "a|b|c" becomes an alternation of a and an alternation
        // of b and c. A "^" read above belongs to the left side alone, so "^a|b" anchors only a.
        if (peek() == '|') {
            ++p_;
            const int32_t alternation = newNode(T::alternation);
            node(alternation).left = result;
            const int32_t right = list();
            node(alternation).right = right;
            result = alternation;
        }
        return result;
    }

    // One or more elements; a "*" or "+" right after a repeat ends the sequence.
    int32_t sequence()
    {
        int32_t first = -1, previous = -1;
        for (;;) {
            // An element is read before an end is looked for, so an empty pattern fails with
            // "letter expected" and gives no empty chain.
            const int32_t current = element();
            if (previous == -1)
                first = current;
            else
                node(previous).next = current;
            previous = current;
            const unsigned char c = peek();
            if (c == '|' || c == ')' || c == '*' || c == '+' || c == 0)
                return first;
        }
    }

    int32_t element()
    {
        int32_t result;
        switch (peek()) {
        case '(': {
            ++p_;
            if (peek() == '?') {
                ++p_;
                expect(':');
                result = newNode(T::plainGroup);
            } else {
                result = newNode(T::group);
                // The number is taken before the content is parsed, so groups count by their
                // opening parens: in "((a)b)" the outer is 1 and the inner 2.
                node(result).right = regex_.groupCount++;
            }
            const int32_t content = list();
            node(result).left = content;
            expect(')');
            break;
        }
        case '[':
            ++p_;
            result = characterClass();
            expect(']');
            break;
        case '$':
            ++p_;
            result = newNode(T::endOfText);
            break;
        case '.':
            ++p_;
            result = newNode(T::anyCharacter);
            break;
        default:
            result = character(false);
            break;
        }
        return repeatOf(result);
    }

    // Returns the element itself when no repeat follows. Otherwise the repeat takes its place in
    // the sequence, and the element, reached through the repeat's left, keeps next at -1.
    int32_t repeatOf(int32_t element)
    {
        int32_t minimum, maximum;
        switch (peek()) {
        case '*': minimum = 0; maximum = regexUnbounded; ++p_; break;
        case '+': minimum = 1; maximum = regexUnbounded; ++p_; break;
        case '?': minimum = 0; maximum = 1; ++p_; break;
        case '{':
            ++p_;
            if (!isDigit(peek()))
                throw CompileError{kNumberExpected};
            minimum = number();
            if (peek() == '}') {
                maximum = minimum;
                ++p_;
            } else if (peek() == ',') {
                ++p_;
                maximum = regexUnbounded;
                if (isDigit(peek()))
                    maximum = number();
                expect('}');
            } else {
                throw CompileError{kCommaOrBrace};
            }
            break;
        default:
            return element;
        }
        const int32_t repeat = newNode(T::repeat);
        node(repeat).left = element;
        // Both counts share one field, 16 bits each: "{2,5}" gives 2 * 65536 + 5 = 131077.
        node(repeat).right = (minimum << 16) | maximum;
        return repeat;
    }

    // A count below the "no maximum" value 65535.
    int32_t number()
    {
        int32_t value = 0;
        for (int digits = 0; isDigit(peek()); ++p_) {
            if (++digits > kMaxCountDigits)
                throw CompileError{kOverflow};
            value = value * 10 + (peek() - '0');
        }
        // 65534 is the largest count, as 65535 would read as unbounded.
        if (value >= regexUnbounded)
            throw CompileError{kOverflow};
        return value;
    }

    // A literal, an escape or (outside classes) a word boundary.
    int32_t character(bool inClass)
    {
        if (peek() == '\\') {
            ++p_;
            const unsigned char c = peek();
            if (c == 0)
                throw CompileError{kLetterExpected};
            ++p_;
            if (const int control = controlEscape(c); control >= 0)
                return newNode(control);
            if (isClassLetter(c)) {
                const int32_t letter = newNode(T::classLetter);
                node(letter).left = c;
                return letter;
            }
            if ((c == 'b' || c == 'B') && !inClass) {
                const int32_t boundary = newNode(T::wordBoundary);
                node(boundary).left = c;
                return boundary;
            }
            // Other escaped characters stand for themselves, as "\." for a dot and, in a class,
            // "\b" for b.
            return newNode(c);
        }
        const unsigned char c = peek();
        if (!isPrintable(c))
            throw CompileError{kLetterExpected};
        ++p_;
        return newNode(c);
    }

    // The last end of a range: a character or an escaped one.
    int32_t rangeEnd()
    {
        unsigned char c = peek();
        if (c == '\\') {
            ++p_;
            c = peek();
            if (c == 0)
                throw CompileError{kLetterExpected};
            ++p_;
            const int control = controlEscape(c);
            return control >= 0 ? control : c;
        }
        if (!isPrintable(c))
            throw CompileError{kLetterExpected};
        ++p_;
        return c;
    }

    int32_t characterClass()
    {
        int32_t result;
        if (peek() == '^') {
            ++p_;
            result = newNode(T::negatedClass);
        } else {
            result = newNode(T::characterClass);
        }
        if (peek() == ']')
            throw CompileError{kEmptyClass};

        // pending holds back the latest item until it is known whether a "-" turns it into a
        // range. "[a-f_]" holds a, turns it into the range 97..102 and appends that, then holds _
        // and appends it after the loop.
        int32_t head = -1, tail = -1, pending = -1;
        auto append = [&](int32_t item) {
            if (tail == -1)
                head = item;
            else
                node(tail).next = item;
            tail = item;
        };
        while (peek() != ']' && peek() != 0) {
            // A "-" before the closing bracket is the character itself.
            if (peek() == '-' && pending != -1 && peek(1) != ']' && peek(1) != 0) {
                ++p_;
                if (node(pending).type == T::classLetter)
                    throw CompileError{kClassInRange};
                // A literal's type is its character code, so it is read before type is
                // overwritten.
                const int32_t firstChar = node(pending).type;
                const int32_t lastChar = rangeEnd();
                if (lastChar < firstChar)
                    throw CompileError{kInvalidRange};
                // The pending literal becomes the range.
                node(pending).type = T::range;
                node(pending).left = firstChar;
                node(pending).right = lastChar;
                append(pending);
                // With nothing pending, a range cannot start another: in "[a-c-e]" the second "-"
                // is a literal.
                pending = -1;
            } else {
                if (pending != -1)
                    append(pending);
                pending = character(true);
            }
        }
        if (pending != -1)
            append(pending);
        node(result).left = head;
        return result;
    }

    Regex& regex_;
    // Points into regex_.pattern, which must not change during the parse.
    const unsigned char* p_;
};

} // namespace

// A null pattern counts as empty and so fails with "letter expected". The caller owns the result
// and releases it with regexFree.
Regex* regexCompile(const char* pattern, const char** message)
{
    if (message)
        *message = nullptr;
    auto regex = std::make_unique<Regex>();
    regex->pattern = pattern ? pattern : "";
    // Room for one node per pattern character, at least one (the whole-pattern group).
    regex->nodes.reserve(regex->pattern.size() + 1);
    try {
        Compiler(*regex).run();
    } catch (const CompileError& error) {
        if (message)
            *message = error.message;
        return nullptr;
    }
    return regex.release();
}

void regexFree(Regex* expression) { delete expression; }

} // namespace orvan
