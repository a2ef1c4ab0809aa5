/*
 * Keeps a list of named, typed entries gathered from a folder tree, with an optional cache file
 * that carries it from one run to the next. The records lie back to back in one heap block, and
 * their size is set at run time, so init has to come before any other use. init reads the cache,
 * rescan brings the list in line with the disk and sorts it, and the destructor writes the cache
 * back. Lookups walk the list from the start and compare type and name, ignoring case. One static
 * catalog per kind of content is handed out at the end.
 */
#include "content/Catalog.h"

#include "content/FolderListing.h"

#include "platform/File.h"
#include "platform/TextHelpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvan {
namespace {

constexpr int32_t kGrowBy = 64;

// Asks for at least one character ahead of the extension, so a file called just ".fxp" does not
// match. An empty extension matches nothing.
bool endsWithNoCase(const char* name, const char* extension)
{
    const size_t n = std::strlen(name), e = std::strlen(extension);
    return e > 0 && n >= e + 1 && compareNoCase(name + n - e, extension) == 0;
}

uint32_t swap32(uint32_t x) { return __builtin_bswap32(x); }

// Wrapping the array in a struct lets formatName return it by value.
struct FormattedName {
    char text[Catalog::kFormatCapacity];
};

// Longer text is cut to the buffer and still terminated. The caller keeps charge of va_start and
// va_end.
FormattedName formatName(const char* format, va_list args)
{
    FormattedName name;
    std::vsnprintf(name.text, sizeof name.text, format, args);
    return name;
}

} // namespace

Catalog::Catalog() = default;

// Saving comes first because it reads the entries that are then freed.
Catalog::~Catalog()
{
    if (cachePath_[0])
        saveCache();
    std::free(entries_);
}

void Catalog::clear()
{
    std::free(entries_);
    entries_ = nullptr;
    count_ = capacity_ = 0;
}

void Catalog::init(int32_t nameLength, const char* rootFolder, const char* extension, bool addFolders,
                   int32_t typeBase, const char* cachePath)
{
    // Three bytes of each record precede the name: a name length of 32 gives 35-byte records.
    // Lengths below 1 count as 1.
    recordSize_ = (nameLength > 1 ? nameLength : 1) + 3;
    if (rootFolder)
        copyBounded(root_, rootFolder, sizeof root_);
    if (extension)
        copyBounded(extension_, extension, sizeof extension_);
    addFolders_ = addFolders;
    typeBase_ = typeBase;
    // Old records were laid out for the previous size, so they must go before the new size is
    // used. It also leaves the list empty when no cache can be read.
    clear();
    if (cachePath) {
        copyBounded(cachePath_, cachePath, sizeof cachePath_);
        loadCache();
    }
    depth_ = 0;
}

// Accepts caches written with another name length or in the other byte order and converts them to
// the current record size.
void Catalog::loadCache()
{
    int32_t fileSize = 0;
    File file;
    auto* bytes = static_cast<uint8_t*>(file.loadWhole("%s", &fileSize, cachePath_));
    if (!bytes)
        return;
    uint32_t storedCount = 0, storedSize = 0;
    if (fileSize >= 8) {
        std::memcpy(&storedCount, bytes, 4);
        std::memcpy(&storedSize, bytes + 4, 4);
        // A size this large is taken as a sign of the other byte order: 35 is 0x00000023 and reads
        // as 0x23000000 when swapped.
        if (storedSize > 0xFFFF) {
            storedCount = swap32(storedCount);
            storedSize = swap32(storedSize);
        }
    }
    // Counts and sizes that do not fit the file mean a damaged cache: start empty.
    const uint64_t available = fileSize >= 8 ? static_cast<uint64_t>(fileSize) - 8 : 0;
    // The product is formed in 64 bits so that it cannot wrap and pass as fitting, and the count
    // must also fit the signed count_.
    const bool fits = storedSize >= 3 && storedSize <= 0xFFFF && storedCount <= 0x7FFFFFFF &&
                      static_cast<uint64_t>(storedCount) * storedSize <= available;
    if (!fits || storedCount == 0) {
        File::release(bytes);
        clear();
        return;
    }
    auto* records = static_cast<uint8_t*>(std::calloc(storedCount, static_cast<size_t>(recordSize_)));
    if (!records) {
        File::release(bytes);
        clear();
        return;
    }
    // With 35-byte records stored and 67 wanted, 35 bytes are copied and calloc has already zeroed
    // the other 32. In the opposite case the name is cut, hence the terminator set below.
    const size_t copy = storedSize < static_cast<uint32_t>(recordSize_) ? storedSize : static_cast<size_t>(recordSize_);
    for (uint32_t i = 0; i < storedCount; ++i) {
        uint8_t* record = records + static_cast<size_t>(i) * recordSize_;
        std::memcpy(record, bytes + 8 + static_cast<size_t>(i) * storedSize, copy);
        record[recordSize_ - 1] = 0; // every name terminated
    }
    File::release(bytes);
    std::free(entries_);
    entries_ = records;
    count_ = capacity_ = static_cast<int32_t>(storedCount);
}

// Writes the layout loadCache reads: count, record size, then the records, in the machine's byte
// order. False means no cache path, no memory or an incomplete write.
bool Catalog::saveCache()
{
    if (!cachePath_[0])
        return false;
    const size_t bytes = static_cast<size_t>(count_) * recordSize_;
    auto* image = static_cast<uint8_t*>(std::malloc(8 + bytes));
    if (!image)
        return false;
    std::memcpy(image, &count_, 4);
    std::memcpy(image + 4, &recordSize_, 4);
    if (bytes)
        std::memcpy(image + 8, entries_, bytes);
    File file;
    // No free follows here because the freeData flag passes the image on to saveWhole.
    const int32_t written = file.saveWhole("%s", image, static_cast<int32_t>(8 + bytes), File::freeData, cachePath_);
    return written == static_cast<int32_t>(8 + bytes);
}

bool Catalog::grow()
{
    if (count_ < capacity_)
        return true;
    const int32_t capacity = capacity_ + kGrowBy;
    // The result goes to its own variable so that the old list survives a failure. A successful
    // call may move the block, so entry pointers taken earlier must not be used after it.
    void* grown = std::realloc(entries_, static_cast<size_t>(capacity) * recordSize_);
    if (!grown)
        return false;
    entries_ = static_cast<uint8_t*>(grown);
    capacity_ = capacity;
    return true;
}

int32_t Catalog::findName(const char* name, int32_t type) const
{
    for (int32_t i = 0; i < count_; ++i) {
        const CatalogEntry* e = entry(i);
        if (e->type == type && compareNoCase(e->name, name) == 0)
            return i;
    }
    return -1;
}

// The name is a printf format; text that may contain a percent sign has to be passed as an
// argument to "%s".
int32_t Catalog::find(const char* nameFormat, int32_t type, ...)
{
    va_list args;
    va_start(args, type);
    const FormattedName name = formatName(nameFormat, args);
    va_end(args);
    return findName(name.text, type);
}

void Catalog::add(const char* name, const char* prefix, const char* /*extension*/, int32_t type)
{
    char key[kFormatCapacity];
    if (prefix)
        std::snprintf(key, sizeof key, "%s/%s", prefix, name);
    else
        copyBounded(key, name, sizeof key);
    const int32_t existing = findName(key, type);
    // An entry already listed is only marked as found, which preserves its user byte across a
    // rescan.
    if (existing >= 0) {
        entry(existing)->found = 1;
        return;
    }
    if (!grow())
        return;
    // The slot just past the last entry exists because grow succeeded. Zeroing it starts the user
    // byte at 0, and count_ goes up only once the record is filled.
    auto* record = reinterpret_cast<uint8_t*>(entry(count_));
    std::memset(record, 0, static_cast<size_t>(recordSize_));
    CatalogEntry* e = entry(count_);
    e->found = 1;
    e->type = static_cast<uint8_t>(type);
    // The separator goes in only during a depth-2 scan of a catalog with folder entries.
    std::snprintf(key, sizeof key, "%s%s%s", prefix ? prefix : "", addFolders_ && depth_ == 2 ? "/" : "", name);
    copyBounded(e->name, key, static_cast<size_t>(nameLength()));
    ++count_;
}

int32_t Catalog::remove(const char* nameFormat, int32_t type, ...)
{
    va_list args;
    va_start(args, type);
    const FormattedName name = formatName(nameFormat, args);
    va_end(args);
    const int32_t index = findName(name.text, type);
    if (index < 0)
        return -1;
    // The ranges overlap, so memmove is needed. Removing index 1 of 4 moves two records down and
    // keeps the order.
    std::memmove(entry(index), entry(index + 1), static_cast<size_t>(count_ - index - 1) * recordSize_);
    --count_;
    return index;
}

// A missing entry gives 0, the same as an entry whose byte was never set.
int32_t Catalog::userByte(const char* nameFormat, int32_t type, ...)
{
    va_list args;
    va_start(args, type);
    const FormattedName name = formatName(nameFormat, args);
    va_end(args);
    const int32_t index = findName(name.text, type);
    return index < 0 ? 0 : entry(index)->user;
}

void Catalog::setUserByte(const char* nameFormat, int32_t type, int32_t value, ...)
{
    va_list args;
    // va_start must name the last fixed parameter, which is value here and not type.
    va_start(args, value);
    const FormattedName name = formatName(nameFormat, args);
    va_end(args);
    const int32_t index = findName(name.text, type);
    if (index >= 0)
        entry(index)->user = static_cast<uint8_t>(value);
}

// Takes both names literally, not as formats. The list is not sorted again, so the entry keeps its
// place until the next sort.
void Catalog::rename(const char* name, int32_t type, const char* newName)
{
    const int32_t index = findName(name, type);
    if (index < 0)
        return;
    CatalogEntry* e = entry(index);
    // Clearing first removes the tail of a longer old name, which would otherwise end up in the
    // cache file.
    std::memset(e->name, 0, static_cast<size_t>(nameLength()));
    copyBounded(e->name, newName, static_cast<size_t>(nameLength()));
}

// Without a buffer the result points into the list and holds only until the list changes. An index
// out of range gives null.
const char* Catalog::name(int32_t index, char* out, int32_t outSize) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    const char* text = entry(index)->name;
    if (out && outSize > 0) {
        copyBounded(out, text, static_cast<size_t>(outSize));
        return out;
    }
    return text;
}

void Catalog::scanFolder(const char* folder, const char* subFolder, const char* extension, bool addFolders,
                         int32_t typeBase)
{
    // depth_ is 1 while the root is listed and 2 in its direct sub-folders; each way out of the
    // function has to lower it again.
    ++depth_;
    char path[kPathCapacity];
    const int length = std::snprintf(path, sizeof path, "%s%s", folder, subFolder ? subFolder : "");
    if (length < 0 || length >= int(sizeof path)) {
        --depth_; // a folder whose path does not fit is not listed (a cut path names another)
        return;
    }
    listFolder(path, [&](const char* item, bool isFolder) {
        if (isFolder) {
            if (item[0] == '.' || (item[0] && item[1] == '.'))
                return;
            // Folders are entered from depths 1 and 2 only, so files are collected down to depth
            // 3.
            if (depth_ > 2)
                return;
            // The nested call has lowered depth_ again when it returns, so the check below sees
            // the level of this folder. Passing false does not affect add, which looks at the
            // member addFolders_.
            scanFolder(path, item, extension, false, typeBase);
            if (addFolders && depth_ == 1)
                add(item, subFolder, extension, typeBase);
            return;
        }
        if (std::strlen(item) < 5 || !endsWithNoCase(item, extension))
            return;
        if (!subFolder && compareNoCase(extension, ".fxp") == 0)
            return; // presets live only in categories
        char base[kFormatCapacity];
        copyBounded(base, item, sizeof base);
        // "Lead.fxp" has 8 characters and its extension 4, so the cut falls at 4 and leaves
        // "Lead".
        base[std::strlen(base) - std::strlen(extension)] = 0;
        // The type also records the depth: a base of 1 gives 1 in the root, 17 one level down and
        // 33 two levels down.
        add(base, subFolder, extension, typeBase + 16 * (depth_ - 1));
    });
    --depth_;
}

// Clears the found marks, lets the scan set them again and drops what stayed unmarked. Known
// entries are kept in place instead of being rebuilt, so their user bytes last.
void Catalog::rescan()
{
    for (int32_t i = 0; i < count_; ++i)
        entry(i)->found = 0;
    // Without a root there is nothing to scan; an empty path must not mean the working folder.
    if (root_[0])
        scanFolder(root_, nullptr, extension_, addFolders_, typeBase_);
    int32_t kept = 0;
    for (int32_t i = 0; i < count_; ++i) {
        const CatalogEntry* e = entry(i);
        // Only these two types depend on the scan; entries of other types stay even when it did
        // not meet them.
        if (!e->found && (e->type == kCatalogFolder || e->type == kCatalogFile))
            continue;
        // kept never passes i, so a record is moved only onto a slot already dealt with. If only
        // entry 1 of three is dropped, entry 2 moves to slot 1.
        if (kept != i)
            std::memcpy(entry(kept), e, static_cast<size_t>(recordSize_));
        ++kept;
    }
    count_ = kept;
    sort();
}

// Comparison starts at the type byte and reads on as text, so the type weighs in before the name.
// This relies on the order of the fields in the record.
int compareCatalogEntries(const void* a, const void* b)
{
    return naturalCompare(reinterpret_cast<const char*>(&static_cast<const CatalogEntry*>(a)->type),
                          reinterpret_cast<const char*>(&static_cast<const CatalogEntry*>(b)->type));
}

void Catalog::sort()
{
    // qsort takes the element size as an argument, which suits records whose size is known only at
    // run time. The count check also keeps a null list out of it.
    if (count_ > 1)
        std::qsort(entries_, static_cast<size_t>(count_), static_cast<size_t>(recordSize_), compareCatalogEntries);
}

// Each function owns a separate catalog, built on its first call and destroyed at exit, which is
// when its cache is saved.
#define ORVAN_CATALOG(fn) \
    Catalog& fn()         \
    {                     \
        static Catalog c; \
        return c;         \
    }
ORVAN_CATALOG(sampleCatalog)
ORVAN_CATALOG(presetCatalog)
ORVAN_CATALOG(arpCatalog)
ORVAN_CATALOG(gateCatalog)
ORVAN_CATALOG(fxCatalog)
ORVAN_CATALOG(skinCatalog)
ORVAN_CATALOG(expansionCatalog)
ORVAN_CATALOG(newsCacheCatalog)
#undef ORVAN_CATALOG

} // namespace orvan
