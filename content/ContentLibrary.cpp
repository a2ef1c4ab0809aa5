/*
 * Keeps the process's content path and builds from it the folder paths, the file catalogs and the
 * lists of skins and expansions. setContentPath comes first, loadContentLibrary then fills a
 * ContentFolders, and the two rebuild functions work from that struct. Both read info texts
 * through parseContentInfo, so the records stay in the process-wide list while the catalogs
 * receive only their names.
 */
#include "content/ContentLibrary.h"

#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "content/FolderListing.h"
#include "platform/File.h"
#include "platform/Scrambler.h"
#include "platform/TextHelpers.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvan {
namespace {

char processContentPath[kContentPathCapacity] = {};

bool hasExtension(const char* name, const char* extension)
{
    const size_t n = std::strlen(name);
    // The minimum of five demands a character before the extension, so a file named just ".osk"
    // does not match.
    return n >= 5 && compareNoCase(name + n - 4, extension) == 0;
}

// Joins the parts into out; a path too long for the buffer becomes empty (unusable).
bool joinPath(char* out, const char* a, const char* b, const char* c = "")
{
    // snprintf returns the length the whole text would need, so a result at or above the capacity
    // means it was cut.
    const int n = std::snprintf(out, kContentPathCapacity, "%s%s%s", a, b, c);
    if (n < 0 || n >= kContentPathCapacity) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool buildFolder(char* out, const char* folder) { return joinPath(out, processContentPath, folder, "/"); }

// An existing folder makes mkdir fail, which is fine here, so the result is not looked at. Parent
// folders are not created.
void ensureFolder(const char* path) { ::mkdir(path, 0755); }

// Lists a package's record under its name when its reduced name names a known record.
void listRecord(Catalog& catalog, const ContentInfo* info)
{
    // The lookup uses the reduced name but the entry carries the full one: "Pad.abc" is listed
    // when some record has "Pad" as its name or key name.
    char reduced[kContentPathCapacity];
    reduceContentName(reduced, sizeof reduced, info->name);
    if (findContentInfo(reduced))
        catalog.add(info->name, nullptr, nullptr, kCatalogFolder);
}

void readSkinInfo(File& file, Catalog& catalog)
{
    int32_t size = 0;
    if (char* text = static_cast<char*>(file.extract("%s", &size, "Info.osd"))) {
        if (const ContentInfo* info = parseContentInfo(text, size))
            listRecord(catalog, info);
        File::release(text);
    }
}

} // namespace

char* contentPath() { return processContentPath; }

void setContentPath(const char* path)
{
    const char* text = path ? path : "";
    const size_t n = std::strlen(text);
    // The final slash needs room too. With a capacity of 4096, 4094 characters without a slash
    // still fit, 4095 only when the last one is a slash. A backslash counts, since the path is
    // converted below.
    const bool slashed = n > 0 && (text[n - 1] == '/' || text[n - 1] == '\\');
    // A cut path would name another folder: one that does not fit (with its final slash) is
    // no content path at all.
    if (n + (slashed || n == 0 ? 0 : 1) >= sizeof processContentPath) {
        processContentPath[0] = 0;
        return;
    }
    copyBounded(processContentPath, text, sizeof processContentPath);
    toForwardSlashes(processContentPath);
    // The index n is used only for a non-empty text; an empty one stays empty and does not become
    // "/".
    if (n > 0 && processContentPath[n - 1] != '/') {
        processContentPath[n] = '/';
        processContentPath[n + 1] = 0;
    }
}

int32_t moveFilesWithExtension(const char* targetFolder, const char* sourceFolder, const char* extension)
{
    ensureFolder(targetFolder);
    int32_t moved = 0;
    listFolder(sourceFolder, [&](const char* name, bool isFolder) {
        if (isFolder || !hasExtension(name, extension))
            return;
        const std::string source = std::string(sourceFolder) + name;
        File file;
        // Copying and then deleting also works between file systems, where a rename would fail.
        // The source goes only after copyFile has returned 0.
        if (file.copyFile("%s%s", source.c_str(), targetFolder, name) == 0) {
            ::unlink(source.c_str());
            ++moved;
        }
    });
    return moved;
}

bool loadContentLibrary(ContentFolders& folders, const char* moduleFolder)
{
    std::memset(&folders, 0, sizeof folders);
    if (!processContentPath[0])
        return false;
    toForwardSlashes(processContentPath);
    char cache[kContentPathCapacity];
    // The chain stops at the first path that does not fit, so some folders may be filled by then
    // and are cleared again below. Nothing on disk is touched before this has succeeded.
    const bool fits = buildFolder(folders.skins, "Skins") && buildFolder(folders.samples, "Samples") &&
                      buildFolder(folders.presets, "Presets") && buildFolder(folders.arp, "Arp Presets") &&
                      buildFolder(folders.gate, "TG Presets") && buildFolder(folders.fx, "FX Presets") &&
                      joinPath(cache, processContentPath, "Data.odb");
    if (!fits) {
        std::memset(&folders, 0, sizeof folders);
        return false;
    }

    // This has to run before rebuildSkinList, which reads only the skins folder and the built-in
    // package.
    if (moduleFolder && moduleFolder[0]) {
        const std::string besidePlugin = std::string(moduleFolder) + "Skins/";
        if (::access(besidePlugin.c_str(), F_OK) == 0) {
            moveFilesWithExtension(folders.skins, besidePlugin.c_str(), ".osk");
            ::rmdir(besidePlugin.c_str()); // only when empty
        }
    }
    // A catalog that already has entries is left alone, so a repeated call scans only those that
    // are still empty.
    if (sampleCatalog().count() == 0) {
        sampleCatalog().init(30, folders.samples, ".ors", true, 1, nullptr);
        sampleCatalog().rescan();
    }
    if (presetCatalog().count() == 0) {
        presetCatalog().init(125, folders.presets, ".fxp", true, 1, cache);
        presetCatalog().rescan();
    }
    struct {
        const char* folder;
        Catalog& catalog;
        const char* extension;
    } presetKinds[] = {
        {folders.arp, arpCatalog(), ".oap"},
        {folders.gate, gateCatalog(), ".otp"},
        {folders.fx, fxCatalog(), ".ofx"},
    };
    // These three folders are created even when their catalog is already filled.
    for (auto& kind : presetKinds) {
        ensureFolder(kind.folder);
        if (kind.catalog.count() == 0) {
            kind.catalog.init(29, kind.folder, kind.extension, false, 1, nullptr);
            kind.catalog.rescan();
        }
    }
    return true;
}

void rebuildSkinList(const ContentFolders& folders, const void* builtinSkin, int32_t builtinSkinSize)
{
    Catalog& catalog = skinCatalog();
    catalog.init(128, nullptr, nullptr, true, 1, nullptr);
    File file;
    // One File serves all packages in turn, so the key is set before the first open and each
    // package is closed before the next.
    file.setScrambleKey(ScrambleKey::skin);
    if (folders.skins[0]) {
        listFolder(folders.skins, [&](const char* name, bool isFolder) {
            if (isFolder || !hasExtension(name, ".osk"))
                return;
            if (file.openZip("%s%s", folders.skins, name))
                readSkinInfo(file, catalog);
            file.close();
        });
    }
    // The built-in package is read last: if its id is already known, parseContentInfo returns the
    // existing record and ignores this text.
    if (builtinSkin && builtinSkinSize > 0 && file.openMemory(builtinSkin, builtinSkinSize))
        readSkinInfo(file, catalog);
    file.close();
    catalog.sort();
}

void rebuildExpansionList(const ContentFolders& folders)
{
    Catalog& catalog = expansionCatalog();
    catalog.init(64, nullptr, nullptr, true, 1, nullptr);
    if (!processContentPath[0] || !folders.samples[0])
        return;
    listFolder(folders.samples, [&](const char* name, bool isFolder) {
        // The test of name[0] keeps name[1] from being read past the end of an empty name.
        if (!isFolder || name[0] == '.' || (name[0] && name[1] == '.'))
            return;
        File file;
        int32_t size = 0;
        if (char* text = static_cast<char*>(file.loadWhole("%s%s/!Info.oed", &size, folders.samples, name))) {
            parseContentInfo(text, size);
            File::release(text);
        }
        char reduced[kContentPathCapacity];
        reduceContentName(reduced, sizeof reduced, name);
        // The folder's name decides, not the text just parsed: a folder without an info file is
        // listed if a record already bears its name, and the entry shows the record's spelling.
        if (const ContentInfo* info = findContentInfo(reduced))
            catalog.add(info->name, nullptr, nullptr, kCatalogFolder);
    });
    catalog.sort();
}

} // namespace orvan
