// Host chunks of any content handed to the product class's setChunk: the first byte picks
// preset or bank, the rest is the chunk. The chunk written afterwards must read back to the
// same preset name in a second instance.

#include "plugin/Synth.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static orvan::Synth* a = new orvan::Synth(nullptr);
    static orvan::Synth* b = new orvan::Synth(nullptr);
    const bool isPreset = (data[0] & 1) == 0;
    // An exact-size copy, so reading one byte past the chunk is caught.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[size - 1]);
    std::memcpy(chunk.get(), data + 1, size - 1);
    if (a->setChunk(chunk.get(), int32_t(size - 1), isPreset) != int32_t(size - 1))
        std::abort();

    void* out = nullptr;
    const int32_t n = a->getChunk(&out, false);
    if (n <= 0 || out == nullptr)
        std::abort();
    b->setChunk(out, n, false);
    if (std::memcmp(&a->presetRecord().prop, &b->presetRecord().prop, sizeof(orvan::PresetPropSection)) != 0)
        std::abort();
    // The host may hand the last buffer back.
    a->setChunk(out, n, false);
    return 0;
}
