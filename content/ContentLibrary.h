#pragma once

#include <climits>
#include <cstdint>

namespace orvan {

// Paths as long as the system allows; one that does not fit is an error, never cut.
constexpr int kContentPathCapacity = PATH_MAX;

// The content folder of the process ("/" separators, ends with "/"); empty while unknown,
// and empty when the path given does not fit.
char* contentPath();
void setContentPath(const char* path);

// The six folders of an instance below the content folder, each ending with "/".
struct ContentFolders {
    char skins[kContentPathCapacity];
    char samples[kContentPathCapacity];
    char presets[kContentPathCapacity];
    char arp[kContentPathCapacity];
    char gate[kContentPathCapacity];
    char fx[kContentPathCapacity];
};

// Builds the folder paths from contentPath(), moves skin packages found next to the plug-in
// (moduleFolder + "Skins/") into the skins folder, and fills the empty file catalogs. False,
// with every folder empty and nothing touched, when there is no content path or a folder's
// path does not fit.
bool loadContentLibrary(ContentFolders& folders, const char* moduleFolder);
// Rebuilds the skin catalog from the skins folder and the built-in skin package.
void rebuildSkinList(const ContentFolders& folders, const void* builtinSkin, int32_t builtinSkinSize);
// Rebuilds the expansion catalog from the info files of the sample library's folders.
void rebuildExpansionList(const ContentFolders& folders);
// Moves the files of one extension from source into target (created when missing); a file
// whose copy fails stays. Returns the number of files moved.
int32_t moveFilesWithExtension(const char* targetFolder, const char* sourceFolder, const char* extension);

} // namespace orvan
