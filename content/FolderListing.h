#pragma once

#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace orvan {

// Calls visit(name, isFolder) for the visible regular files and folders of a folder (hidden
// items, whose names begin with ".", are skipped); nothing when the folder is missing.
template <typename Visit>
void listFolder(const char* path, Visit&& visit)
{
    DIR* dir = ::opendir(path);
    if (!dir)
        return;
    while (const dirent* item = ::readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        bool folder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            const std::string full = std::string(path) + "/" + item->d_name;
            struct stat info;
            if (::stat(full.c_str(), &info) != 0)
                continue;
            folder = S_ISDIR(info.st_mode);
            if (!folder && !S_ISREG(info.st_mode))
                continue;
        } else if (!folder && item->d_type != DT_REG) {
            continue;
        }
        visit(item->d_name, folder);
    }
    ::closedir(dir);
}

} // namespace orvan
