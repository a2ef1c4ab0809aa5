// The input is a pattern, a zero byte and a text: compile the pattern, match the text, and
// compile the text as a pattern too (through the holder, whose exceptions are expected).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/RegexPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* split = static_cast<const char*>(std::memchr(bytes, 0, size));
    const std::string pattern(bytes, split ? size_t(split - bytes) : size);
    const std::string text = split ? std::string(split + 1, size - pattern.size() - 1) : std::string();

    const char* message = nullptr;
    if (orvan::Regex* regex = orvan::regexCompile(pattern.c_str(), &message)) {
        orvan::regexMatch(regex, text.data(), text.size());
        orvan::regexMatch(regex, pattern.data(), pattern.size());
        orvan::regexFree(regex);
    } else if (!message) {
        __builtin_trap();
    }
    try {
        orvan::RegexPattern holder(text.c_str());
        holder.matches(pattern.c_str());
    } catch (const orvan::TRexParseException&) {
    }
    return 0;
}
