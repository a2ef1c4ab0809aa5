#pragma once

#include <climits>
#include <cstdint>

namespace orvan {

// One record of a catalog: found flag, user value, type and a zero-padded name. Records are
// recordSize bytes (name length + 3) laid out back to back; the cache file stores them as is.
struct CatalogEntry {
    uint8_t found;
    uint8_t user;
    uint8_t type;
    char name[1]; // nameLength bytes in the record
};

// Entry types.
enum CatalogType : uint8_t {
    kCatalogFolder = 1,          // a folder (category) or a root-level file
    kCatalogFavourites = 2,
    kCatalogSearch = 3,
    kCatalogFile = 17,           // a file one folder down
    kCatalogFavouriteMember = 18,
};

// A list of short names of one kind of content, sorted by type and then naturally, rebuilt
// from a folder on disk while keeping the entries that are not files.
class Catalog {
public:
    static constexpr int kPathCapacity = PATH_MAX;
    static constexpr int kFormatCapacity = 256;

    Catalog();
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // A null root, extension or cachePath leaves that setting unchanged.
    void init(int32_t nameLength, const char* rootFolder, const char* extension, bool addFolders,
              int32_t typeBase, const char* cachePath);
    void loadCache();
    // Writes the cache file through a temporary name; false when it could not be written.
    bool saveCache();
    void rescan();
    void scanFolder(const char* folder, const char* subFolder, const char* extension, bool addFolders,
                    int32_t typeBase);
    void sort();

    int32_t find(const char* nameFormat, int32_t type, ...) __attribute__((format(printf, 2, 4)));
    void add(const char* name, const char* prefix, const char* extension, int32_t type);
    int32_t remove(const char* nameFormat, int32_t type, ...) __attribute__((format(printf, 2, 4)));
    int32_t userByte(const char* nameFormat, int32_t type, ...) __attribute__((format(printf, 2, 4)));
    void setUserByte(const char* nameFormat, int32_t type, int32_t value, ...) __attribute__((format(printf, 2, 5)));
    void rename(const char* name, int32_t type, const char* newName);
    // The entry's name, copied into out (of outSize bytes) when given; null for a bad index.
    const char* name(int32_t index, char* out = nullptr, int32_t outSize = 0) const;

    int32_t count() const { return count_; }
    int32_t recordSize() const { return recordSize_; }
    int32_t nameLength() const { return recordSize_ - 3; }
    CatalogEntry* entry(int32_t index) const
    {
        return reinterpret_cast<CatalogEntry*>(entries_ + static_cast<int64_t>(index) * recordSize_);
    }
    const char* root() const { return root_; }
    const char* cachePath() const { return cachePath_; }

private:
    int32_t findName(const char* name, int32_t type) const;
    bool grow();
    void clear();

    bool addFolders_ = true;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t depth_ = 0;
    int32_t recordSize_ = 3;
    int32_t typeBase_ = 1;
    char root_[kPathCapacity] = {};
    char cachePath_[kPathCapacity] = {};
    char extension_[8] = {};
    uint8_t* entries_ = nullptr;
};

// Orders two records: the type byte first, then the name, naturally.
int compareCatalogEntries(const void* a, const void* b);

// The process-wide catalogs, alive from library load to unload.
Catalog& sampleCatalog();
Catalog& presetCatalog();
Catalog& arpCatalog();
Catalog& gateCatalog();
Catalog& fxCatalog();
Catalog& skinCatalog();
Catalog& expansionCatalog();
Catalog& newsCacheCatalog();

} // namespace orvan
