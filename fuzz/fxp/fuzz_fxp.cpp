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
    // The check may let a chunk through that the file ends before (its missing bytes read as
    // zeros), but never more bytes present than the file holds.
    if (layout.chunkOffset < 0 || layout.bytesPresent < 0 || layout.bytesPresent > layout.chunkSize ||
        uint64_t(layout.chunkOffset) + uint64_t(layout.bytesPresent) > size)
        std::abort();
    if (layout.chunkSize > (64 << 20))
        return 0; // a longer run of zeros reads as a shorter one does; it would only eat memory
    std::unique_ptr<uint8_t, decltype(&std::free)> chunk(
        static_cast<uint8_t*>(std::calloc(size_t(layout.chunkSize) + 1, 1)), &std::free);
    if (!chunk)
        return 0;
    std::memcpy(chunk.get(), data + layout.chunkOffset, size_t(layout.bytesPresent));
    synth->setChunk(chunk.get(), layout.chunkSize, layout.isPreset);
    return 0;
}
