/*
 * Carries folder paths between the shared content functions and this instance. loadContentLibrary
 * fills the instance's folder members, and the skin and expansion rebuilds read two of them, so it
 * has to run before either rebuild. Lookup and release pass no instance data: they act on the
 * library's one list of info records.
 */
#include "plugin/Synth.h"

#include "content/ContentInfo.h"
#include "content/ContentLibrary.h"
#include "plugin/BuiltinSkin.h"
#include "platform/SystemServices.h"

#include <cstdio>
#include <cstring>

// The content library's side of the product class: the folders below the content path and
// the lists of installed skins and expansions.

namespace orvan {

namespace {

// Fills in the skins and samples folders alone; the rest keep their value-initialised state.
ContentFolders contentFoldersOf(const char* skins, const char* samples)
{
    ContentFolders folders{};
    std::snprintf(folders.skins, sizeof folders.skins, "%s", skins);
    std::snprintf(folders.samples, sizeof folders.samples, "%s", samples);
    return folders;
}

} // namespace

void Synth::loadContentLibrary()
{
    SharedState& shared = sharedState();
    setContentPath(shared.contentPath);
    // Written back from contentPath(), so the shared copy agrees with the path the library now
    // reports.
    std::snprintf(shared.contentPath, sizeof shared.contentPath, "%s", contentPath());

    char module[kPathCapacity] = {};
    // The capacity passed is one short, which keeps a byte free for the slash.
    if (moduleFolder(module, sizeof module - 1))
        std::strcat(module, "/");
    ContentFolders folders;
    orvan::loadContentLibrary(folders, module);
    // Copies whole arrays, not strings, so source and destination must each hold kPathCapacity
    // bytes.
    std::memcpy(skinsFolder_, folders.skins, kPathCapacity);
    std::memcpy(samplesFolder_, folders.samples, kPathCapacity);
    std::memcpy(presetsFolder_, folders.presets, kPathCapacity);
    std::memcpy(arpPresetsFolder_, folders.arp, kPathCapacity);
    std::memcpy(gatePresetsFolder_, folders.gate, kPathCapacity);
    std::memcpy(effectPresetsFolder_, folders.fx, kPathCapacity);
}

void Synth::rebuildSkinList()
{
    SharedState& shared = sharedState();
    ++shared.contentListBuilds;
    shared.contentListsBuilt = true;
    const std::span<const uint8_t> builtin = builtinSkinPackage();
    orvan::rebuildSkinList(contentFoldersOf(skinsFolder_, samplesFolder_), builtin.data(), int32_t(builtin.size()));
}

void Synth::rebuildExpansionList() { orvan::rebuildExpansionList(contentFoldersOf(skinsFolder_, samplesFolder_)); }

bool Synth::findSkin(const char* baseName) const { return findContentInfo(baseName) != nullptr; }

// The last instance frees the info records and forgets the content path.
void Synth::releaseContentLibrary()
{
    freeContentInfoList();
    setContentPath("");
}

} // namespace orvan
