// Program files of any content: the header check finds the chunk, which is read into a preset
// record exactly as a loaded file would be.

#include "plugin/ChunkDirectories.h"
#include "plugin/PresetChunkReader.h"
#include "plugin/PresetRecord.h"
#include "plugin/ProgramFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kId[4] = {'O', 'R', 'V', 'A'};

struct Instance {
    std::unique_ptr<orvan::PresetRecord> record = std::make_unique<orvan::PresetRecord>();
    orvan::ChunkDirectories dirs;
    orvan::ChunkLoadHooks hooks;
    orvan::ChunkLoadResults results{};
    orvan::PresetChunkReader reader{*record, dirs, hooks, results};
    Instance()
    {
        record->clear();
        record->setBankDefaults("Ilsom 2");
        dirs.build(*record);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Instance instance;
    orvan::ProgramFileLayout layout;
    if (orvan::checkProgramFile(data, size, size, kId, layout) != orvan::ProgramFileCheck::Ok)
        return 0;
    if (layout.chunkOffset < 0 || uint64_t(layout.chunkOffset) + uint64_t(layout.chunkSize) > size)
        std::abort(); // the check let through a chunk the file does not hold
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[size_t(layout.chunkSize) + 1]);
    std::memcpy(chunk.get(), data + layout.chunkOffset, size_t(layout.chunkSize));
    instance.reader.read(chunk.get(), layout.chunkSize, layout.isPreset);
    return 0;
}
