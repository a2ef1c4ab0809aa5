/*
 * Formats a message in two passes so that an unsuitable format never reaches snprintf. parse
 * splits the text into pieces and checks each conversion against the argument at the same
 * position; formatMessage then prints the pieces in order, or returns the raw text if parse
 * refused it.
 */
#include "gui/skin/MessageFormat.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace orvan {

namespace {

// One piece of a checked format: literal text, or a conversion of one argument.
struct Piece {
    std::string literal;
    std::string conversion; // "%-8s", "%d", ...; empty for a literal piece
};

bool parse(const char* format, const std::vector<MessageArgument>& arguments, std::vector<Piece>& pieces)
{
    size_t next = 0;
    std::string literal;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            literal += *p;
            continue;
        }
        if (p[1] == '%') {
            literal += '%';
            ++p;
            continue;
        }
        const char* start = p++;
        while (*p && std::strchr("-+ 0#", *p))
            ++p;
        // Two digits limit the width to 99, which keeps a printed integer within the 128-byte
        // buffer of formatMessage.
        for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
            if (++digits > 2)
                return false;
        if (next >= arguments.size())
            return false;
        const bool text = *p == 's';
        const bool integer = *p == 'd' || *p == 'i';
        // A format ending inside a conversion fails here too, as the terminator matches no letter,
        // so the loop does not step past it.
        if (!(text && arguments[next].kind == MessageArgument::Kind::text) &&
            !(integer && arguments[next].kind == MessageArgument::Kind::integer))
            return false;
        pieces.push_back({std::move(literal), std::string(start, size_t(p - start + 1))});
        // A moved-from string has unspecified contents, so it is emptied before reuse.
        literal.clear();
        ++next;
    }
    // The closing piece has no conversion and carries the text after the last one.
    pieces.push_back({std::move(literal), {}});
    return true;
}

} // namespace

std::string formatMessage(const char* format, std::initializer_list<MessageArgument> list)
{
    if (!format)
        return {};
    const std::vector<MessageArgument> arguments(list);
    std::vector<Piece> pieces;
    if (!parse(format, arguments, pieces))
        return format;
    std::string out;
    size_t next = 0;
    for (const Piece& piece : pieces) {
        out += piece.literal;
        if (piece.conversion.empty())
            continue;
        const MessageArgument& argument = arguments[next++];
        char buffer[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        if (argument.kind == MessageArgument::Kind::integer) {
            std::snprintf(buffer, sizeof buffer, piece.conversion.c_str(), argument.integer);
            out += buffer;
        } else {
            // a text argument may be longer than any fixed buffer
            const int needed = std::snprintf(nullptr, 0, piece.conversion.c_str(), argument.text);
            // The first snprintf call measured the length without the terminator, which goes into
            // the string's own end position.
            std::string text(size_t(needed > 0 ? needed : 0), '\0');
            std::snprintf(text.data(), text.size() + 1, piece.conversion.c_str(), argument.text);
            out += text;
        }
#pragma GCC diagnostic pop
    }
    return out;
}

} // namespace orvan
