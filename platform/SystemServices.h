#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan {

// Services of the desktop the plug-in runs on. Paths use "/" separators.

// "999 b", "1.0 kB", "100 kB", "1.0 MB" ... up to EB.
void formatByteSize(char* out, size_t outSize, int64_t count);

// The folder of the library (or program) holding this code, without a trailing "/".
bool moduleFolder(char* out, size_t outSize);

enum SpecialFolder { desktopFolder = 0, commonFilesFolder = 1 };
// desktopFolder: the XDG desktop folder; commonFilesFolder: the XDG data folder. "/" is
// appended, then subPath when given; an unknown kind or folder gives the empty text.
void specialFolderPath(char* out, size_t outSize, int kind, const char* subPath);

// A shortcut is a symbolic link: replaces path (pathSize bytes) by its final target, with a
// trailing "/" for a folder. False, path unchanged, for anything else.
bool resolveShortcutPath(char* path, size_t pathSize);

// Opens a document, folder or address with the desktop's handler (xdg-open, started with an
// argument vector, never through a shell); does not wait for it.
void shellOpen(const char* path);

// The bytes available to the caller on the volume holding path; 0 when unknown.
uint64_t diskFreeBytes(const char* path);

bool isOpticalDrive(const char* path);

} // namespace orvan
