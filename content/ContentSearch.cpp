/*
 * Finds the content folder by looking for its test file on the mounted volumes.
 * searchDrivesForContent gathers the volumes and passes each root to searchFolderForTestTone,
 * which prepares a Walk and lets walkFolder descend until a hit or a stop request. holdsTestTone
 * applies the same file test to one known folder. The counters are atomic because another thread
 * may read them during the walk.
 */
#include "content/ContentSearch.h"

#include "platform/TextHelpers.h"
#include "platform/Threads.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

// Must equal the length of kTestToneFolder: cutting 12 characters off "/data/Orvan/Samples/ROM/"
// leaves "/data/Orvan/".
constexpr size_t kTestToneFolderLength = 12; // "Samples/ROM/"

// An item's kind without following a symbolic link.
unsigned char itemKind(int folderFd, const dirent* item)
{
    // Some file systems do not report a type, and only then is the extra fstatat needed.
    if (item->d_type != DT_UNKNOWN)
        return item->d_type;
    struct stat info;
    if (::fstatat(folderFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    if (S_ISDIR(info.st_mode))
        return DT_DIR;
    // Whatever is neither folder nor regular file is reported as a link; isTestTone then follows
    // it and accepts only a regular file.
    return S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
}

// The test file by name (any case); a link counts when it leads to a regular file.
bool isTestTone(int folderFd, const dirent* item, unsigned char kind)
{
    // The name is tested first, so the second fstatat is spent only on an item with the right
    // name.
    if (item->d_name[0] != '0' || compareNoCase(item->d_name, kTestToneName) != 0)
        return false;
    if (kind == DT_REG)
        return true;
    struct stat info;
    return kind == DT_LNK && ::fstatat(folderFd, item->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

bool endsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // Without the size test the start position would wrap around for a text shorter than the tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// One Walk serves all levels of the recursion; found is set at the level of the hit and read once
// true has come back to the top.
struct Walk {
    ContentSearchStats& stats;
    dev_t device;
    std::string path; // the folder being listed, ending in "/"
    std::string found;
};

// Lists the folder open at folderFd (which it takes over) and enters its subfolders.
bool walkFolder(Walk& walk, int folderFd, int depth)
{
    walk.stats.folders.fetch_add(1, std::memory_order_relaxed);
    // On success the stream owns folderFd and closedir closes it, so it is closed by hand only
    // when fdopendir fails.
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return false;
    }
    // The leading slash demands the whole folder name, so "/MySamples/ROM/" does not match.
    const bool inToneFolder = endsWith(walk.path, "/Samples/ROM/");
    bool hit = false;
    // A stop request leaves hit false, and the levels above end their own loops on the same
    // request.
    while (!hit && !threadStopRequested()) {
        const dirent* item = ::readdir(dir);
        if (!item)
            break;
        const char* name = item->d_name;
        const unsigned char kind = itemKind(::dirfd(dir), item);
        if (kind != DT_DIR) {
            walk.stats.files.fetch_add(1, std::memory_order_relaxed);
            if (inToneFolder && isTestTone(::dirfd(dir), item, kind)) {
                walk.found = walk.path.substr(0, walk.path.size() - kTestToneFolderLength);
                hit = true;
            }
            continue;
        }
        // The dot test also drops "." and "..", which would otherwise make the walk loop.
        if (name[0] == '.' || depth + 1 > ContentSearchLimits::depth)
            continue;
        if (depth == 0 && compareNoCase(name, "windows") == 0)
            continue;
        if (walk.path.size() + std::strlen(name) >= ContentSearchLimits::pathLength)
            continue;
        // Opening relative to the listed folder with O_NOFOLLOW makes the open fail if the item
        // has meanwhile been replaced by a link.
        const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue;
        struct stat info;
        if (::fstat(child, &info) != 0 || info.st_dev != walk.device) {
            ::close(child);
            continue;
        }
        // The path is cut back after the descent, so the next sibling is appended to the right
        // parent.
        const size_t keep = walk.path.size();
        walk.path.append(name).push_back('/');
        hit = walkFolder(walk, child, depth + 1);
        walk.path.resize(keep);
    }
    ::closedir(dir);
    return hit;
}

} // namespace

bool holdsTestTone(const char* contentFolder)
{
    // An empty path would turn into the relative "Samples/ROM/" and test the current directory.
    if (!contentFolder || !contentFolder[0])
        return false;
    const std::string folder = std::string(contentFolder) + kTestToneFolder;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* item = ::readdir(dir)) {
        if (isTestTone(::dirfd(dir), item, itemKind(::dirfd(dir), item))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool searchFolderForTestTone(ContentSearchStats& stats, std::string& contentFolder, const char* root)
{
    const int fd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    Walk walk{stats, info.st_dev, root, {}};
    if (walk.path.empty() || walk.path.back() != '/')
        walk.path.push_back('/');
    if (!walkFolder(walk, fd, 0))
        return false;
    contentFolder = walk.found;
    return true;
}

bool searchDrivesForContent(const DriveEnumerator::Sources& sources, ContentSearchStats& stats,
                            std::string& contentFolder)
{
    struct Volume {
        int type;
        std::string root;
    };
    // The volumes are collected first because the list is gone through once for each type.
    std::vector<Volume> volumes;
    DriveEnumerator drives(sources);
    while (const int type = drives.next(nullptr, nullptr))
        volumes.push_back({type, drives.root()});

    stats.volumes.store(0);
    stats.folders.store(0);
    stats.files.store(0);
    for (const int type : {DriveEnumerator::fixed, DriveEnumerator::removable, DriveEnumerator::network}) {
        for (const Volume& volume : volumes) {
            if (volume.type != type)
                continue;
            if (threadStopRequested())
                return false;
            stats.volumes.fetch_add(1, std::memory_order_relaxed);
            if (searchFolderForTestTone(stats, contentFolder, volume.root.c_str()))
                return true;
        }
    }
    return false;
}

} // namespace orvan
