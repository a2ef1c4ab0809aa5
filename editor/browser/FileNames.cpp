/*
 * Turns names into forms that fit a file name, a path component, a byte limit or a catalog record.
 * The functions are independent and keep no state; isSafePathPart only judges a name, while the
 * others return a changed copy.
 */
#include "editor/browser/FileNames.h"

#include <cstring>

namespace orvan {

namespace {

constexpr char kNotInFileNames[] = "\\/:*?\"<>|";

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

} // namespace

std::string fileNameFrom(std::string_view name)
{
    std::string out(name);
    // strchr also matches the terminating zero, but isControl has already caught a zero byte.
    for (char& c : out)
        if (isControl(c) || std::strchr(kNotInFileNames, c))
            c = '_';
    if (out == "." || out == "..") {
        out.clear();
        return out;
    }
    // A leading dot hides the file from the folder scans that list it.
    for (size_t i = 0; i < out.size() && out[i] == '.'; ++i)
        out[i] = '_';
    return out;
}

bool isSafePathPart(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || isControl(c))
            return false;
    return true;
}

std::string cutName(std::string_view name, size_t limit)
{
    if (name.size() <= limit)
        return std::string(name);
    // name[n] is the first byte cut off; while it continues a sequence, the cut moves back. "aé"
    // is three bytes, so a limit of 2 gives "a".
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return std::string(name.substr(0, n));
}

std::string listNameFrom(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c == '/' || isControl(c))
            c = '_';
    return out;
}

} // namespace orvan
