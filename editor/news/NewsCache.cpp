/*
 * Keeps news packages as scrambled files in one folder and hands one back by random choice. init
 * sets the folder path and the catalog that the loading and storing code reads, so it comes first.
 * Storing filters a set's members, deletes the cached files, writes the accepted members with the
 * same key that loading gives to File, and rescans so that the count matches the disk.
 */
#include "editor/news/NewsCache.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "editor/news/NewFile.h"
#include "platform/File.h"
#include "platform/Scrambler.h"
#include "platform/TextHelpers.h"

namespace orvan {

namespace {

constexpr const char* kCacheLevels[] = {"Vemo/", "Orvan/", "Live Cache/"};
constexpr mode_t kFolderMode = 0755;

bool endsWithNoCase(const std::string& text, const char* end)
{
    const size_t n = std::char_traits<char>::length(end);
    return text.size() >= n && compareNoCase(text.c_str() + text.size() - n, end) == 0;
}

} // namespace

void NewsCache::init(const std::string& commonFolder)
{
    folder_ = commonFolder;
    for (const char* level : kCacheLevels) {
        folder_ += level;
        ::mkdir(folder_.c_str(), kFolderMode);
    }
    catalog_.init(NewsLimits::catalogNameLength, folder_.c_str(), kNewsExtension, false, 1, nullptr);
    catalog_.rescan();
}

uint8_t* NewsCache::loadPackage(uint32_t randomState, int32_t* outSize) const
{
    *outSize = 0;
    if (count() == 0)
        return nullptr;
    // The shift leaves the upper 15 bits, 0 to 32767, and the remainder makes them an index: 7
    // with 5 packages picks 2. The empty check above also keeps this from dividing by zero.
    const int32_t index = int32_t((randomState >> 17) % uint32_t(count()));
    File file;
    file.setScrambleKey(ScrambleKey::news);
    return static_cast<uint8_t*>(
        file.loadWhole("%s%s%s", outSize, folder_.c_str(), catalog_.name(index), kNewsExtension));
}

std::string NewsCache::cacheFileName(const char* memberName)
{
    const std::string name = safeBaseName(memberName);
    const size_t extension = std::char_traits<char>::length(kNewsExtension);
    // The name must be longer than the extension, so a bare ".vlv" (4 characters) is refused while
    // "a.VLV" passes.
    if (name.size() <= extension || name.size() > NewsLimits::maxMemberNameLength ||
        !endsWithNoCase(name, kNewsExtension))
        return {};
    return name;
}

int32_t NewsCache::store(const uint8_t* set, int32_t size)
{
    if (!set || size <= 0)
        return 0;
    File archive;
    // Holds an entry of the archive's list with its checked name, so archive has to stay open
    // until the extraction loop is done.
    struct Member {
        const ZipEntry* entry;
        std::string name;
    };
    std::vector<Member> members;
    for (const ZipEntry* e = archive.openMemory(static_cast<const void*>(set), size); e; e = e->next) {
        if (int32_t(members.size()) >= NewsLimits::maxMembers)
            break;
        std::string name = cacheFileName(e->name);
        if (name.empty() || e->uncompressedSize == 0 || e->uncompressedSize > NewsLimits::maxMemberBytes)
            continue;
        members.push_back({e, std::move(name)});
    }
    // Nothing has been deleted yet, so a set without a usable member leaves the cache as it was.
    if (members.empty())
        return 0;

    // The fresh scan brings in packages added to the folder since the last one, so that the loop
    // deletes these too.
    catalog_.rescan();
    for (int32_t i = 0; i < catalog_.count(); ++i) {
        const std::string path = folder_ + catalog_.name(i) + kNewsExtension;
        std::remove(path.c_str());
    }
    Scrambler scrambler;
    scrambler.setKey(ScrambleKey::news);
    int32_t stored = 0;
    for (const Member& member : members) {
        int32_t length = 0;
        auto* bytes = static_cast<uint8_t*>(archive.extractEntry(member.entry, &length));
        // Two members that come to one name: the first one stays.
        if (bytes && length > 0 && writeNewFile(folder_, member.name.c_str(), bytes, size_t(length), &scrambler))
            ++stored;
        File::release(bytes);
    }
    catalog_.rescan();
    return stored;
}

} // namespace orvan
