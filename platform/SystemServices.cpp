/*
 * Answers questions about the machine the plug-in runs on (sizes as text, known folders, link
 * targets, free space) and starts the desktop's handler for a document. Folder lookups go from
 * environment variables, for the desktop also user-dirs.dirs, to defaults below HOME; an empty
 * string means "unknown" and travels up to specialFolderPath, which then returns empty text. The
 * folder and link functions fill the caller's buffer through copyBounded, which terminates it.
 * Nothing is cached, so a changed environment shows at the next call.
 */
#include "platform/SystemServices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/DriveEnumerator.h"
#include "platform/TextHelpers.h"

extern char** environ;

namespace orvan {

namespace {

// An unset variable and an empty one give the same result, so callers test only for empty.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeFolder() { return environment("HOME"); }

// An absolute XDG base folder from the environment, else home + fallback.
std::string xdgFolder(const char* variable, const char* fallback)
{
    const std::string value = environment(variable);
    if (!value.empty() && value[0] == '/')
        return value;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + fallback;
}

// XDG_DESKTOP_DIR from the environment or from user-dirs.dirs, else ~/Desktop.
std::string xdgDesktopFolder()
{
    std::string value = environment("XDG_DESKTOP_DIR");
    if (value.empty()) {
        std::ifstream in(xdgFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
        for (std::string line; std::getline(in, line);) {
            const std::string key = "XDG_DESKTOP_DIR=";
            if (line.rfind(key, 0) != 0)
                continue;
            // The loop goes on after a match, so the last matching line in the file wins.
            value = line.substr(key.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
        }
    }
    const std::string home = homeFolder();
    // "$HOME" is five characters long: with HOME=/home/u, "$HOME/Desk" becomes "/home/u/Desk". A
    // value that is still not absolute afterwards gives way to the default.
    if (value.rfind("$HOME", 0) == 0)
        value = home.empty() ? std::string() : home + value.substr(5);
    if (value.empty() || value[0] != '/')
        value = home.empty() ? std::string() : home + "/Desktop";
    return value;
}

void reap(pid_t child)
{
    int status;
    // A signal can interrupt waitpid before the child ends; only that case is retried, any other
    // error ends the loop.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void formatByteSize(char* out, size_t outSize, int64_t count)
{
    if (!out || outSize == 0)
        return;
    if (count < 1000) {
        std::snprintf(out, outSize, "%lld b", static_cast<long long>(count));
        return;
    }
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    size_t i = 0;
    // Stops one step early so that the last division by 1024 is done in floating point and keeps a
    // decimal. 1572864 becomes 1536 with i = 1, then 1.5, giving "1.5 MB".
    while (count >= (int64_t(1) << 20) && i + 1 < sizeof units / sizeof units[0]) {
        count /= 1024;
        ++i;
    }
    const double value = double(count) / 1024.0;
    std::snprintf(out, outSize, value >= 100 ? "%.0f %s" : "%.1f %s", value, units[i]);
}

bool moduleFolder(char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return false;
    out[0] = '\0';
    Dl_info info;
    // The function's own address identifies the library that contains it, whichever program loaded
    // that library.
    if (!::dladdr(reinterpret_cast<void*>(&moduleFolder), &info) || !info.dli_fname)
        return false;
    std::string path = info.dli_fname;
    // Resolves links, so the folder is that of the real file; if that fails, the loader's name is
    // used as it is.
    if (char* real = ::realpath(info.dli_fname, nullptr)) {
        path = real;
        std::free(real);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 > outSize)
        return false;
    copyBounded(out, path.substr(0, slash == 0 ? 1 : slash).c_str(), outSize);
    return true;
}

void specialFolderPath(char* out, size_t outSize, int kind, const char* subPath)
{
    if (!out || outSize == 0)
        return;
    std::string path;
    if (kind == desktopFolder)
        path = xdgDesktopFolder();
    else if (kind == commonFilesFolder)
        path = xdgFolder("XDG_DATA_HOME", "/.local/share");
    // Without a base folder subPath is dropped too, so it cannot turn into a path of its own.
    if (!path.empty()) {
        if (path.back() != '/')
            path += '/';
        if (subPath)
            path += subPath;
    }
    copyBounded(out, path.c_str(), outSize);
    toForwardSlashes(out);
}

bool resolveShortcutPath(char* path, size_t pathSize)
{
    struct stat link;
    // lstat looks at the link itself; stat would follow it and report the target's type.
    if (!path || ::lstat(path, &link) != 0 || !S_ISLNK(link.st_mode))
        return false;
    char* real = ::realpath(path, nullptr);
    if (!real)
        return false;
    std::string target = real;
    std::free(real);
    struct stat info;
    if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && target.back() != '/')
        target += '/';
    // Checked before path is touched, counting the terminator, so a target that does not fit
    // leaves the caller's text intact.
    if (target.size() + 1 > pathSize)
        return false;
    copyBounded(path, target.c_str(), pathSize);
    return true;
}

void shellOpen(const char* path)
{
    if (!path || !path[0])
        return;
    // A relative path that starts like an option is made explicit.
    const std::string argument = path[0] == '-' ? std::string("./") + path : std::string(path);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(argument.c_str()), nullptr};
    pid_t child;
    if (::posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return;
    // Collect the child's status when it ends, so that it leaves no zombie.
    try {
        std::thread(reap, child).detach();
    } catch (const std::exception&) {
        reap(child);
    }
}

uint64_t diskFreeBytes(const char* path)
{
    struct statvfs info;
    if (!path || ::statvfs(path, &info) != 0)
        return 0;
    // Widened before multiplying, so the product is computed in 64 bits.
    return uint64_t(info.f_bavail) * info.f_frsize;
}

bool isOpticalDrive(const char* path) { return isOpticalVolume(path); }

} // namespace orvan
