/*
 * Replaces leading include directives in a text with the contents of the named files.
 * expandIncludes builds one Expansion, whose recursive expand appends to a shared output, so
 * nested files land in place. The shared chain guards against cycles and depth, and the shared
 * stopped flag lets a '#' met inside a nested file end expansion in all enclosing texts too.
 */
#include "gui/skin/IncludeExpander.h"

#include <strings.h>

#include <vector>

namespace orvan {

namespace {

constexpr char kDirective[] = "#include";
constexpr size_t kDirectiveLength = sizeof kDirective - 1;

struct Expansion {
    explicit Expansion(const IncludeReader& reader) : read(reader) {}

    const IncludeReader& read;
    std::vector<std::string> chain; // files being included, outermost first
    std::string out;
    bool stopped = false;
    // 1 when chain starts with the root file, which takes part in the cycle test but not in the
    // depth count.
    int rooted = 0;

    bool including(const std::string& name) const
    {
        for (const std::string& open : chain)
            if (strcasecmp(open.c_str(), name.c_str()) == 0)
                return true;
        return false;
    }

    void expand(const std::string& text)
    {
        size_t at = 0;
        while (!stopped) {
            const size_t hash = text.find('#', at);
            if (hash == std::string::npos) {
                out.append(text, at, std::string::npos);
                return;
            }
            out.append(text, at, hash - at);
            const size_t open = text.find('"', hash);
            const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
            if (strncasecmp(text.c_str() + hash, kDirective, kDirectiveLength) != 0 || close == std::string::npos) {
                stopped = true;
                out.append(text, hash, std::string::npos);
                return;
            }
            const std::string name = text.substr(open + 1, close - open - 1);
            const size_t directiveLength = close + 1 - hash;
            std::string contents;
            // The tests short-circuit, so a file already open in the chain is not read again.
            const bool usable = name.size() <= IncludeLimits::nameLength && int(chain.size()) - rooted < IncludeLimits::depth &&
                                !including(name) && read(name.c_str(), contents) && !contents.empty() &&
                                out.size() + contents.size() <= IncludeLimits::totalSize;
            if (usable) {
                const size_t start = out.size();
                chain.push_back(name);
                expand(contents);
                chain.pop_back();
                const size_t written = out.size() - start;
                // A replacement is at least as long as its directive: #include "a.xml" has 16
                // characters, so a 10-byte file is followed by 6 spaces.
                if (written < directiveLength)
                    out.append(directiveLength - written, ' ');
            } else {
                out.append(directiveLength, ' ');
            }
            if (out.size() > IncludeLimits::totalSize) {
                stopped = true;
                out.resize(IncludeLimits::totalSize);
                return;
            }
            at = close + 1;
        }
        out.append(text, at, std::string::npos);
    }
};

} // namespace

std::string expandIncludes(const std::string& text, const IncludeReader& read, const char* rootName)
{
    Expansion expansion(read);
    if (rootName)
        expansion.chain.emplace_back(rootName), expansion.rooted = 1;
    expansion.expand(text);
    // out is a member, which a return would copy without the explicit move.
    return std::move(expansion.out);
}

} // namespace orvan
