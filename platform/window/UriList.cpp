/*
 * Turns dropped URI text into local file paths. The list is cut into lines, and each line that is
 * not blank or a comment goes through scheme check, host check, percent decoding and link
 * resolution. A line that fails a check is skipped without affecting the others, so the result can
 * be shorter than the list or empty.
 */
#include "platform/window/UriList.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace orvan {
namespace {

constexpr size_t kMaxPath = 1024;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// False for a broken escape or an escaped NUL.
bool percentDecode(std::string_view in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end has i + 2 equal to the size and is
        // refused.
        if (i + 2 >= in.size())
            return false;
        const int hi = hexDigit(in[i + 1]);
        const int lo = hexDigit(in[i + 2]);
        if (hi < 0 || lo < 0 || (hi | lo) == 0)
            return false;
        // "%2F" gives 2 * 16 + 15 = 47, a slash.
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool isThisHost(std::string_view host)
{
    if (host.empty() || host == "localhost")
        return true;
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

// The path of one file URI, empty when the line is not one.
std::string pathOf(std::string_view uri)
{
    constexpr std::string_view scheme = "file:";
    if (uri.size() < scheme.size())
        return {};
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i])
            return {};
    uri.remove_prefix(scheme.size());
    if (uri.starts_with("//")) {
        uri.remove_prefix(2);
        const size_t slash = uri.find('/');
        if (slash == std::string_view::npos || !isThisHost(uri.substr(0, slash)))
            return {};
        // The slash stays, as it begins the absolute path.
        uri.remove_prefix(slash);
    }
    if (!uri.starts_with('/'))
        return {};
    // Query and fragment are cut before decoding, so an escaped "%3F" or "%23" remains part of the
    // file name.
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string path;
    if (!percentDecode(uri, path) || path.size() >= kMaxPath)
        return {};
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist; the decoded path is then returned as it
    // stands.
    if (realpath(path.c_str(), resolved) && std::string_view(resolved).size() < kMaxPath)
        return resolved;
    return path;
}

} // namespace

std::vector<std::string> pathsFromUriList(std::string_view list)
{
    std::vector<std::string> paths;
    while (!list.empty()) {
        const size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
        // Lines may end in CR LF, and the split at the line feed leaves the CR behind.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string path = pathOf(line);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace orvan
