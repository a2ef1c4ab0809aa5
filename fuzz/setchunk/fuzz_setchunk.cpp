// Host chunks of any content read into a preset record: the first byte picks preset or bank,
// the rest is the chunk. A written chunk of the result must read back to the same record.

#include "plugin/ChunkDirectories.h"
#include "plugin/PresetChunk.h"
#include "plugin/PresetChunkReader.h"
#include "plugin/PresetRecord.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Instance {
    std::unique_ptr<orvan::PresetRecord> record = std::make_unique<orvan::PresetRecord>();
    orvan::ChunkDirectories dirs;
    orvan::ChunkLoadHooks hooks;
    orvan::ChunkLoadResults results{};
    orvan::PresetChunk chunk;
    orvan::PresetChunkReader reader{*record, dirs, hooks, results};
    Instance()
    {
        record->clear();
        record->setBankDefaults("Ilsom 2");
        dirs.build(*record);
    }
};

void zeroRandom(uint8_t* out, int32_t n) { std::memset(out, 0, size_t(n)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool isPreset = (data[0] & 1) == 0;
    // An exact-size copy, so reading one byte past the chunk is caught.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[size - 1]);
    std::memcpy(chunk.get(), data + 1, size - 1);
    static Instance a, b;
    a.reader.read(chunk.get(), int32_t(size - 1), isPreset);

    void* out = nullptr;
    const int32_t n = a.chunk.write(*a.record, a.dirs, false, &out, &zeroRandom);
    if (n <= 0 || out == nullptr)
        std::abort();
    b.reader.read(out, n, false);
    // Reading settles the record: a second pass changes nothing but the version steps, which a
    // written record has already taken.
    if (std::memcmp(&a.record->prop, &b.record->prop, sizeof(a.record->prop)) != 0)
        std::abort();
    return 0;
}
