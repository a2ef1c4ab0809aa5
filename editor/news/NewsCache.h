#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "content/Catalog.h"

namespace orvan {

namespace NewsLimits {
constexpr int32_t catalogNameLength = 64;
constexpr size_t maxMemberNameLength = 63; // with the extension
constexpr int32_t maxMembers = 64;         // packages taken from one news set
constexpr uint32_t maxMemberBytes = uint32_t(4) << 20;
} // namespace NewsLimits

constexpr const char* kNewsExtension = ".vlv";

// The cache of news packages: scrambled ZIP files "<name>.vlv" in one folder, listed by a
// catalog. Reading goes through File with the news key; a downloaded news set (a plain
// ZIP whose members are packages) replaces the cache as a whole.
class NewsCache {
public:
    // Creates "Vemo/Orvan/Live Cache/" below commonFolder (which ends with "/") level by
    // level and scans it.
    void init(const std::string& commonFolder);
    const std::string& folder() const { return folder_; }
    int32_t count() const { return catalog_.count(); }
    void rescan() { catalog_.rescan(); }

    // The package picked by a value of the shared random generator, descrambled, owned by
    // the caller (File::release); null when the cache is empty or the file unreadable.
    uint8_t* loadPackage(uint32_t randomState, int32_t* outSize) const;

    // Stores the members of a news set that pass the name and size checks; the cached
    // packages are replaced only when at least one member passes. Returns the number stored.
    int32_t store(const uint8_t* set, int32_t size);

    // A member's name as a cache file name: its base name, made safe, ending in ".vlv",
    // at most 63 characters; empty when the member cannot be stored.
    static std::string cacheFileName(const char* memberName);

private:
    std::string folder_;
    Catalog catalog_;
};

} // namespace orvan
