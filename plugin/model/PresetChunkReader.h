#pragma once

#include "plugin/model/PresetRecord.h"

#include <cstdint>
#include <string_view>

namespace orvan {

struct ChunkDirectories;

// What the last chunk read left for the editor's messages and progress display.
struct ChunkLoadResults {
    char missingExpansionName[64];
    int32_t missingSampleSets;
    int32_t loadedSampleSets; // set by the sample-set loader
    int32_t loaderError;      // set by the sample-set loader
    int32_t missingExpansionCount; // references whose expansion is missing or too new
    int32_t sampleSetReferences;
    bool factoryLibraryUnavailable; // "Samples/ROM/!Info.oed" missing, damaged or too new

    void clear() { *this = ChunkLoadResults{}; }
};

// What reading a chunk asks of the instance around the record: the audio lock, the engine and
// the content library. The defaults do nothing and report success.
class ChunkLoadHooks {
public:
    virtual ~ChunkLoadHooks() = default;
    virtual void lockAudio() {}
    virtual void unlockAudio() {}
    virtual void resetVoiceState() {}
    // A chunk without our magic, after the record was cleared and the effect slots reset.
    virtual void importLegacyPreset(const uint8_t* /*data*/, int32_t /*size*/, bool /*isPreset*/) {}
    // Whether a chunk without either of our magics is a record the legacy import takes; a
    // refused one leaves the instance as it was, still playing its preset.
    virtual bool acceptsLegacyRecord(const uint8_t* /*data*/, int32_t /*size*/, bool /*isPreset*/) { return true; }
    virtual void unloadSampleSet(int /*slot*/) {}
    virtual bool loadSampleSet(int /*slot*/, const char* /*name*/) { return true; }
    // The slot has a sample set or a waveform.
    virtual bool slotHasSource(int /*slot*/) { return true; }
    // "OSC%d" byte 2, for both sample players of the slot.
    virtual void setSlotPlayerMode(int /*slot*/, int8_t /*value*/) {}
    // A skin or its alias of this name is installed.
    virtual bool skinInstalled(std::string_view /*base*/) { return true; }
    virtual void applyPreset() {}
    virtual void resetNotes(bool /*hard*/) {}
    virtual void bindParameters() {}
};

// A skin name that stays inside the skins folder when joined to it: no "..", no leading "/",
// no backslash.
bool isSafeSkinName(std::string_view name);

constexpr const char* kFallbackSkinName = "ilsom 2";

// Replaces the record from a host chunk: byte-order repair, sample-set reload, version
// upgrades, the single-layer merge, locked sections (presets) or the skin check (banks), all
// inside the audio lock, then the record is applied and the parameters re-bound.
class PresetChunkReader {
public:
    PresetChunkReader(PresetRecord& record, const ChunkDirectories& directories, ChunkLoadHooks& hooks,
                      ChunkLoadResults& results)
        : record_(record), directories_(directories), hooks_(hooks), results_(results)
    {
    }

    // Answers the bytes taken: 0 for a null or empty chunk, which changes nothing. A chunk
    // with the magic of the other kind is read as that kind.
    int32_t read(const void* data, int32_t byteSize, bool isPreset);

private:
    bool readEntries(const uint8_t* data, int32_t size, bool isPreset);
    void repairByteOrder(bool isPreset);
    void reloadSampleSets();
    int countUsedLayers();
    void upgradeVersion();
    void mergeSingleLayer(int layer);
    void restoreLockedSections();
    void checkSkin();

    PresetRecord& record_;
    const ChunkDirectories& directories_;
    ChunkLoadHooks& hooks_;
    ChunkLoadResults& results_;
    PresetRecord saved_{}; // the preset part before a preset load, for the locked sections
};

} // namespace orvan
