#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/DriveEnumerator.h"

namespace orvan {

// A content folder is marked by its test file; the name compares case-insensitively, the
// two folders above it exactly, in the search and in the check of a known folder alike.
constexpr const char* kTestToneFolder = "Samples/ROM/";
constexpr const char* kTestToneName = "0TestTone.ors";

// Counters shown while a search runs; written by the search, read by the GUI thread.
struct ContentSearchStats {
    std::atomic<int32_t> volumes{0};
    std::atomic<int32_t> folders{0};
    std::atomic<int32_t> files{0};
};

namespace ContentSearchLimits {
constexpr size_t pathLength = 260; // a folder path this long or longer is not entered
constexpr int depth = 48;          // folder levels below a volume's root
} // namespace ContentSearchLimits

// True when contentFolder (ending in "/") holds Samples/ROM/ with the test file.
bool holdsTestTone(const char* contentFolder);

// Searches one volume below root for the test file: entries are examined without following
// symbolic links, folders of other devices (mounts below root) and hidden folders are not
// entered, nor a folder named "windows" right below root. Stops between two items when the
// calling thread is asked to stop. On a hit, contentFolder is the folder holding Samples/ROM/,
// ending in "/".
bool searchFolderForTestTone(ContentSearchStats& stats, std::string& contentFolder, const char* root);

// Searches the volumes of the mount table: fixed ones first, then removable, then network
// volumes, each in mount-point order, until the first hit. Optical and other volumes, and
// the kernel's and memory file systems, are never searched.
bool searchDrivesForContent(const DriveEnumerator::Sources& sources, ContentSearchStats& stats,
                            std::string& contentFolder);

} // namespace orvan
