// The pan ramps' held stereo mix over Avx2Lanes: built with AVX2 and without fused
// multiply-adds (engine/CMakeLists.txt), run only where avx2LanesEnabled(). It compiles nothing
// but the kernel of HeldMixKernels.h, which lives in an unnamed namespace.

#include "engine/oscillator/HeldMix.h"
#include "engine/oscillator/HeldMixKernels.h"

namespace orvan::mix {

void addScaledPairsAvx2(const HeldPair* pairs, int32_t count, int32_t frames)
{
    for (int32_t v = 0; v < count; ++v)
        addScaledPairLanes<Avx2Lanes>(pairs[v], frames);
}

} // namespace orvan::mix
