#include "plugin/model/PresetChunk.h"

#include "engine/core/SharedRandom.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/ChunkEntry.h"
#include "plugin/model/PresetRecord.h"

#include <cstring>
#include <new>

namespace orvan {

const char kPresetChunkMagic[kChunkMagicSize] = "ORVAN2 Preset";
const char kBankChunkMagic[kChunkMagicSize] = "ORVAN2 Bank";

// Reseeds the engine's shared generator from the tick count and takes bits 17-24 of each
// step; the engine continues from the last state.
void fillChunkRandomBytes(uint8_t* out, int32_t n)
{
    SharedRandom::seed();
    for (int32_t i = 0; i < n; ++i)
        out[i] = uint8_t(SharedRandom::next() >> 17);
}

int32_t presetChunkSize(const ChunkDirectories& directories, bool isPreset)
{
    int32_t n = chunkEntriesSize(directories.preset);
    if (!isPreset)
        n += chunkEntriesSize(directories.bank);
    return n + kChunkOverhead;
}

int32_t PresetChunk::write(PresetRecord& record, const ChunkDirectories& directories, bool isPreset, void** out,
                           ChunkRandomSource random)
{
    const int32_t total = presetChunkSize(directories, isPreset);
    if (out == nullptr)
        return total; // a size query leaves the last buffer to its holder
    release();
    *out = nullptr;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(total)]);
    if (!buffer)
        return 0;
    record.endian = 0;
    uint8_t* p = buffer.get();
    std::memcpy(p, isPreset ? kPresetChunkMagic : kBankChunkMagic, kChunkMagicSize);
    random(p + kChunkMagicSize, kChunkRandomSize);
    size_t at = kChunkEntriesOffset;
    at += size_t(writeChunkEntries(p + at, size_t(total) - at, directories.preset));
    if (!isPreset)
        at += size_t(writeChunkEntries(p + at, size_t(total) - at, directories.bank));
    std::memset(p + at, 0, size_t(total) - at); // the end record
    buffer_ = std::move(buffer);
    size_ = total;
    *out = buffer_.get();
    return total;
}

} // namespace orvan
