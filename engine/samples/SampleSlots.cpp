/*
 * Gives each oscillator slot its sound source from a preset's text reference and takes it away
 * again. A load first empties the slot, then tries in turn a built-in waveform, the intentionally
 * empty names, a set another slot already holds, and last a file found through the catalog. The
 * slot's stored name is the key for sharing, so it has to be cleared whenever the slot holds no
 * source. Failures go into the caller's error record, while progress goes through the source's
 * callback.
 */
#include "engine/samples/SampleSlots.h"

#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "engine/samples/SampleSetLoader.h"
#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace orvan {

namespace {

constexpr size_t kNameSize = sizeof(OscillatorSlot::sampleSetName);
constexpr int64_t kMinimumSampleFile = 32;

// Names hold up to 32 characters, with no terminator when full, as in the preset record.
void setSlotName(OscillatorSlot& s, const char* name)
{
    // Zeroing first removes the tail of a longer old name; "AB/C" after "AB/Long" would otherwise
    // read "AB/Cong".
    std::memset(s.sampleSetName, 0, kNameSize);
    std::memcpy(s.sampleSetName, name, strnlen(name, kNameSize));
}

bool sameName(const char* slotName, const char* name)
{
    // An empty slot matches nothing, not even an empty name. The length limit stops the comparison
    // inside a full name that has no terminator.
    return slotName[0] != 0 && strncasecmp(slotName, name, kNameSize) == 0;
}

bool isLegacyEmptyName(const char* name)
{
    static const char* const kLegacy[] = {"ROM/OSC", "ROM/ROM", "ROM/BRELTQV"};
    // A prefix test: whatever follows "ROM/QV" also counts as empty, while the names in the table
    // must match whole.
    if (strncasecmp(name, "ROM/QV", 6) == 0)
        return true;
    for (const char* legacy : kLegacy)
        if (strcasecmp(name, legacy) == 0)
            return true;
    return false;
}

void report(const SampleSetSource& source, int32_t slot, float fraction)
{
    if (source.progress)
        source.progress(source.progressContext, slot, fraction);
}

bool missingSet(SampleLoadErrors& errors)
{
    // Only the first failure is kept here, so a missing set does not hide an expansion error
    // recorded for an earlier slot.
    if (errors.sampleLoadError == 0)
        errors.sampleLoadError = SampleLoadErrors::kMissingSet;
    return false;
}

// The folder part must name an installed expansion (the factory folder has its own info
// record) that this program is new enough for.
bool expansionAvailable(const char* name, size_t folderLength, const SampleSetSource& source,
                        SampleLoadErrors& errors)
{
    char folder[sizeof errors.missingExpansionName] = {};
    // Copies at most 63 characters, so the zero fill leaves a terminator for strlen.
    std::memcpy(folder, name, std::min(folderLength, sizeof folder - 1));
    char search[sizeof folder];
    std::memcpy(search, folder, sizeof folder);
    const size_t n = std::strlen(search);
    if (n >= 4 && search[n - 4] == '.')
        search[n - 4] = 0; // "Name.abc" is looked up as "Name"
    const ContentInfo* info = findContentInfo(search);
    if (info && info->version <= source.programVersion)
        return true;
    // Overwrites whatever error was there, unlike missingSet. The name reported is the folder as
    // the preset spells it, with its extension, and belongs to the latest failure; the count grows
    // with each one.
    errors.sampleLoadError = info ? SampleLoadErrors::kExpansionTooNew : SampleLoadErrors::kUnknownExpansion;
    std::memcpy(errors.missingExpansionName, folder, sizeof folder);
    ++errors.missingExpansionCount;
    return false;
}

// Adds the slot number to the loader's callback, which passes only a fraction.
struct ProgressRelay {
    const SampleSetSource* source;
    int32_t slot;
    static void call(void* context, float fraction)
    {
        auto* relay = static_cast<ProgressRelay*>(context);
        report(*relay->source, relay->slot, fraction);
    }
};

} // namespace

bool slotHasSource(const OscillatorSlot& slot) { return slot.oscillatorFlag || slot.sampleSetName[0] != 0; }

int32_t countSampleSetUsers(const OscillatorSlot (&slots)[kSampleSlots], const char* name)
{
    int32_t users = 0;
    for (const OscillatorSlot& s : slots)
        users += sameName(s.sampleSetName, name) ? 1 : 0;
    return users;
}

void unloadSlotSampleSet(OscillatorSlot (&slots)[kSampleSlots], int32_t slot)
{
    if (slot < 0 || slot >= kSampleSlots)
        return;
    OscillatorSlot& s = slots[slot];
    // No voice of the slot's players may keep pointing into the zones.
    for (SamplePlayer& player : s.player)
        player.reset();
    // Comes after the players are reset, because this may free the block their voices read from.
    unloadSampleSet(s.sampleSet);
    std::memset(s.sampleSetName, 0, kNameSize);
    s.oscillatorFlag = false;
}

bool loadSlotSampleSet(OscillatorSlot (&slots)[kSampleSlots], int32_t slot, char* name, const SampleSetSource& source,
                       SampleLoadErrors& errors)
{
    if (slot < 0 || slot >= kSampleSlots || !name)
        return true;
    // Whatever the reference turns out to be, the old source is gone from here on, so each early
    // return below leaves an empty slot.
    unloadSlotSampleSet(slots, slot);
    OscillatorSlot& s = slots[slot];

    const char* slash = std::strchr(name, '/');
    if (!slash)
        return true;
    if (slash - name == 3 && strncasecmp(name, "OSC", 3) == 0) {
        // "OSC/" and names such as "OSC/-" select no waveform and count as a successful empty
        // load.
        if (slash[1] != 0 && slash[1] != '-') {
            setSlotName(s, name);
            for (VaOscillator& oscillator : s.oscillator)
                oscillator.selectWaveformByName(slash + 1);
            s.oscillatorFlag = true;
        }
        return true;
    }
    // Must precede the test for an empty set name: cutting the text after "ROM/" makes slash[1]
    // zero, so that test returns true without an expansion lookup.
    if (isLegacyEmptyName(name))
        name[4] = 0; // the reference becomes "ROM/": no set
    if (slash[1] == 0 || slash[1] == '-')
        return true;
    if (strcasecmp(name, "ROM/Tolvarines") == 0)
        std::strcpy(name, "ROM/Tolvarine");
    if (!expansionAvailable(name, static_cast<size_t>(slash - name), source, errors))
        return false;

    for (int32_t other = 0; other < kSampleSlots; ++other) {
        if (other == slot || !sameName(slots[other].sampleSetName, name))
            continue;
        // Sharing avoids reading and decoding the same file twice; the progress still ends at 1
        // for this slot.
        setSlotName(s, name);
        s.oscillatorFlag = slots[other].oscillatorFlag;
        shareSampleSet(slots[other].sampleSet, s.sampleSet);
        report(source, slot, 1.0f);
        return true;
    }

    const int32_t index = source.catalog ? source.catalog->find("%s", kSampleCatalogType, name) : -1;
    if (index < 0)
        return missingSet(errors);
    // The file is named by the catalog's entry, found on disk, never by the preset's text.
    char entryName[Catalog::kPathCapacity] = {};
    source.catalog->name(index, entryName, sizeof entryName);
    File file;
    if (!file.open("%s%s.ors", File::shareRead, source.samplesFolder, entryName) || file.size() < kMinimumSampleFile)
        return missingSet(errors);

    setSlotName(s, name);
    ProgressRelay relay{&source, slot};
    const SampleLoadResult result = loadSampleFile(file, s.sampleSet, &ProgressRelay::call, &relay);
    file.close();
    if (result == SampleLoadResult::Unreadable) {
        // Without a name the slot no longer counts as having a source, and later slots cannot
        // share its empty set.
        std::memset(s.sampleSetName, 0, kNameSize);
        return missingSet(errors);
    }
    report(source, slot, 1.0f);
    return true; // out of memory: the slot keeps its name and plays nothing
}

} // namespace orvan
