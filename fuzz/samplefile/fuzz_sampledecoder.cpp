// Decodes any bytes as a packed sample block, in both output forms, and aborts where the
// decoder and the reference decoder disagree on a byte or on the number of samples decoded.

#include "engine/samples/SampleDecoder.h"
#include "tests/samples/ReferenceSampleDecoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace orvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Enough samples that every block ends or proves damaged before the count runs out.
    const size_t count = 4 * size + 16;
    const size_t sampleBytes = isWideSampleBlock(data, size) ? 3 : 2;
    std::vector<uint8_t> mine(count * sampleBytes, 0xA5), theirs(mine);
    const size_t n = decodeSamples(mine.data(), count, data, size);
    if (n != reference::decodeSamples(theirs.data(), count, data, size) || mine != theirs)
        std::abort();
    std::vector<int16_t> top(count);
    if (decodeSamples16(top.data(), count, data, size) != n)
        std::abort();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* sample = &theirs[sampleBytes * i + sampleBytes - 2];
        if (top[i] != static_cast<int16_t>(sample[0] | sample[1] << 8))
            std::abort();
    }
    return 0;
}
