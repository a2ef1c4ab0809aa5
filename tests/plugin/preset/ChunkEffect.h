#pragma once

// A minimal effect over a preset record: getChunk and setChunk as the plug-in does them, with
// the engine and content hooks left at their defaults.

#include "platform/vst/AudioEffect.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetChunkReader.h"
#include "plugin/model/PresetRecord.h"

#include <cstring>
#include <memory>

namespace orvan::test {

class ChunkEffect : public vst::AudioEffect {
public:
    ChunkEffect() : vst::AudioEffect(nullptr, 1, 0)
    {
        record->clear();
        record->setBankDefaults("Ilsom 2");
        dirs.build(*record);
    }
    int32_t getChunk(void** data, bool isPreset) override
    {
        ++getChunkCalls;
        return chunk.write(*record, dirs, isPreset, data);
    }
    int32_t setChunk(void* data, int32_t size, bool isPreset) override
    {
        ++setChunkCalls;
        lastSetWasPreset = isPreset;
        std::unique_ptr<uint8_t[]> previous = chunk.take(); // the host may hand it back
        return reader.read(data, size, isPreset);
    }
    void getProgramName(char* name) override
    {
        std::memset(name, 0, 24);
        std::memcpy(name, record->prop.name, strnlen(record->prop.name, 23));
    }

    std::unique_ptr<PresetRecord> record = std::make_unique<PresetRecord>();
    ChunkDirectories dirs;
    ChunkLoadHooks hooks;
    ChunkLoadResults results{};
    PresetChunk chunk;
    PresetChunkReader reader{*record, dirs, hooks, results};
    int getChunkCalls = 0;
    int setChunkCalls = 0;
    bool lastSetWasPreset = false;
};

} // namespace orvan::test
