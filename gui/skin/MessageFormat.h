#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace orvan {

// One argument the editor puts into a skin's message text: a text or an integer.
struct MessageArgument {
    enum class Kind { text, integer };
    MessageArgument(const char* value) : kind(Kind::text), text(value ? value : "") {}
    MessageArgument(const std::string& value) : kind(Kind::text), text(value.c_str()) {}
    MessageArgument(int32_t value) : kind(Kind::integer), integer(value) {}

    Kind kind;
    const char* text = "";
    int32_t integer = 0;
};

// Formats a skin's message or warning text with the editor's arguments. The text may hold
// "%%" and conversions %s (a text argument) and %d or %i (an integer argument), with flags and a
// width of up to two digits, taken in order; it may use fewer conversions than there are
// arguments. Any other text (an unknown conversion, a kind that does not fit, more conversions
// than arguments) is shown as it stands, without arguments: skin texts are outside input.
std::string formatMessage(const char* format, std::initializer_list<MessageArgument> arguments);

} // namespace orvan
