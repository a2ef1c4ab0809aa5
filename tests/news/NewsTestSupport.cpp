/*
 * Gives tests scratch files, child processes and sample archives and images, and counts the
 * process's internet connections. Samples are built through real files: a ScratchFolder is opened,
 * the file is written into it, its bytes are read back, and the folder goes when the function
 * returns. The connect() defined here and inetConnectCount() share one atomic counter. Nothing
 * here resets it, so a test has to compare the count before and after the work it checks.
 */
#include "NewsTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "gui/PngWriter.h"

extern char** environ;

namespace {

std::atomic<int> inetConnects{0};

} // namespace

// Counts the process's connection attempts to internet addresses, the library's included,
// then goes on to the system's connect. Exported, so that it stands in for libc's.
extern "C" __attribute__((visibility("default"))) int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6))
        ++inetConnects;
    using Connect = int (*)(int, const struct sockaddr*, socklen_t);
    // RTLD_NEXT looks past this definition; calling connect by name would recurse into it.
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    return next(fd, address, length);
}

namespace orvan::test {

int inetConnectCount() { return inetConnects.load(); }

ScratchFolder::ScratchFolder()
{
    // mkdtemp overwrites the X's in place, so it needs a writable string. If it fails, path_ stays
    // empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvan-news-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are flushed before a
    // child process opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& item : std::filesystem::directory_iterator(path, ignored))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int runProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> solidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
        pixels[i + 3] = 255;
    }
    ScratchFolder folder;
    const std::string path = folder.path() + "p.png";
    orvan::writePng(path.c_str(), PixelView{pixels.data(), w, h, w * 4});
    return readFile(path);
}

std::vector<uint8_t> zipOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
{
    ScratchFolder folder;
    std::vector<std::string> argv = {"python3", std::string(ORVAN_SOURCE_DIR) + "/tests/news/data/make_zip.py",
                                     folder.path() + "out.zip"};
    for (size_t i = 0; i < members.size(); ++i) {
        // Files are named by index, so a repeated member name or one with slashes does not affect
        // the files on disk.
        const std::string path = folder.path() + "m" + std::to_string(i);
        writeFile(path, members[i].second);
        argv.push_back(members[i].first);
        argv.push_back(path);
    }
    if (runProgram(argv) != 0)
        return {};
    return readFile(folder.path() + "out.zip");
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

} // namespace orvan::test
