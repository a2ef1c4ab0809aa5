#pragma once

#include <string>

namespace orvan {

// File operations of the browser below the content folder.

// Renames from to to, never replacing what to names: renameat2 with RENAME_NOREPLACE, or, on a
// file system without it, a hard link and an unlink for files. False (errno set) when to
// exists or the system refused.
bool renameNoReplace(const std::string& from, const std::string& to);

bool removeFile(const std::string& path);
bool makeFolder(const std::string& path);
// Removes a folder only when it is empty.
bool removeEmptyFolder(const std::string& path);

} // namespace orvan
