#pragma once

#include "platform/DirectoryScanner.h"

namespace orvan {

// Calls visit(name, isFolder) for the visible items of a folder (hidden items and the "."
// and ".." entries are skipped); nothing when the folder is missing.
template <typename Visit>
void listFolder(const char* path, Visit&& visit)
{
    DirectoryScanner scanner(path, false);
    char name[DirectoryScanner::maxNameLength + 2];
    while (scanner.next(name)) {
        if (!name[0])
            continue;
        if (name[0] != '/') {
            visit(static_cast<const char*>(name), false);
            continue;
        }
        const char* folder = name + 1;
        if (folder[0] == '.' && (folder[1] == 0 || (folder[1] == '.' && folder[2] == 0)))
            continue;
        visit(folder, true);
    }
}

} // namespace orvan
