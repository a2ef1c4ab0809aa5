#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace orvan::testhost::test {

struct CommandResult {
    int status; // exit status, -1 when it did not exit normally
    std::string output; // standard output and error together
};

// Runs a shell command line built from our own paths only.
inline CommandResult run(const std::string& command)
{
    CommandResult result{-1, {}};
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

inline std::string quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A fresh directory under the build tree for one test's files.
inline std::string scratchDirectory(const std::string& name)
{
    const std::string dir = std::string(ORVAN_BINARY_DIR) + "/test-scratch/" + name;
    run("rm -rf " + quote(dir) + " && mkdir -p " + quote(dir));
    return dir;
}

// The VST 2.4 libraries a Debian package installs under /usr/lib/vst; empty when the
// package is missing.
inline std::vector<std::string> packagePlugins(const std::string& package)
{
    std::vector<std::string> found;
    const CommandResult list = run("dpkg -L " + quote(package));
    if (list.status != 0)
        return found;
    size_t start = 0;
    while (start < list.output.size()) {
        size_t end = list.output.find('\n', start);
        if (end == std::string::npos)
            end = list.output.size();
        const std::string line = list.output.substr(start, end - start);
        if (line.rfind("/usr/lib/vst/", 0) == 0 && line.size() > 3 && line.compare(line.size() - 3, 3, ".so") == 0)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}

// A value from the output of "sox FILE -n stat", such as "Maximum amplitude"; -1 when absent.
inline double soxStat(const std::string& output, const std::string& name)
{
    const size_t at = output.find(name + ":");
    if (at == std::string::npos)
        return -1;
    return std::atof(output.c_str() + at + name.size() + 1);
}

} // namespace orvan::testhost::test
