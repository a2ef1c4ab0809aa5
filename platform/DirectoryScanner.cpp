/*
 * Walks a folder one item per call to next, which opens it on the first call. The started_ flag
 * stays set after close, so a closed scanner reports the end instead of starting again.
 */
#include "platform/DirectoryScanner.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace orvan {

DirectoryScanner::DirectoryScanner(const char* folder, bool createFolder) : folder_(folder ? folder : "")
{
    // The size test keeps the root folder "/" from becoming empty, which would list the current
    // folder.
    if (!folder_.empty() && (folder_.back() == '/' || folder_.back() == '\\') && folder_.size() > 1)
        folder_.pop_back();
    if (createFolder && !folder_.empty())
        ::mkdir(folder_.c_str(), 0777);
}

DirectoryScanner::~DirectoryScanner() { close(); }

void DirectoryScanner::close()
{
    if (handle_)
        ::closedir(static_cast<DIR*>(handle_));
    handle_ = nullptr;
}

bool DirectoryScanner::next(char* name)
{
    if (!started_) {
        started_ = true;
        handle_ = ::opendir(folder_.empty() ? "." : folder_.c_str());
    }
    if (!handle_ || !name)
        return false;
    DIR* dir = static_cast<DIR*>(handle_);
    const dirent* item = ::readdir(dir);
    if (!item)
        return false;
    const char* itemName = item->d_name;
    const bool dotEntry = std::strcmp(itemName, ".") == 0 || std::strcmp(itemName, "..") == 0;
    // Returns true with an empty name, so callers must detect the end by the result, not by the
    // name.
    if (itemName[0] == '.' && !dotEntry) {
        name[0] = '\0';
        return true;
    }
    bool isFolder = item->d_type == DT_DIR;
    // Some file systems give no type, and a link needs its target's; a dangling link counts as a
    // file.
    if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
        struct stat info;
        isFolder = ::fstatat(::dirfd(dir), itemName, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    size_t n = 0;
    if (isFolder)
        name[n++] = '/';
    for (size_t k = 0; itemName[k] && k < maxNameLength; ++k)
        name[n++] = itemName[k];
    name[n] = '\0';
    return true;
}

} // namespace orvan
