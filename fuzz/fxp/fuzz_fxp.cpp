// Program files of any content: the header check finds the chunk, which goes to the product
// class's setChunk exactly as a loaded file's would.

#include "plugin/ProgramFile.h"
#include "plugin/Synth.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static orvan::Synth* synth = new orvan::Synth(nullptr);
    constexpr char kId[4] = {'O', 'R', 'V', 'A'};
    orvan::ProgramFileLayout layout;
    if (orvan::checkProgramFile(data, size, size, kId, layout) != orvan::ProgramFileCheck::Ok)
        return 0;
    if (layout.chunkOffset < 0 || uint64_t(layout.chunkOffset) + uint64_t(layout.chunkSize) > size)
        std::abort(); // the check let through a chunk the file does not hold
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[size_t(layout.chunkSize) + 1]);
    std::memcpy(chunk.get(), data + layout.chunkOffset, size_t(layout.chunkSize));
    synth->setChunk(chunk.get(), layout.chunkSize, layout.isPreset);
    return 0;
}
