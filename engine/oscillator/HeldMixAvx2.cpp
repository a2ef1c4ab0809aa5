// The held-gain mixes over Avx2Lanes: built with AVX2 and without fused
// multiply-adds (engine/CMakeLists.txt), run only where avx2LanesEnabled(). It compiles nothing
// but the kernels of HeldMixKernels.h, which live in an unnamed namespace.

#include "engine/oscillator/HeldMix.h"
#include "engine/oscillator/HeldMixKernels.h"

namespace orvan::mix {

void addScaledPairsAvx2(const HeldPair* pairs, int32_t count, int32_t frames)
{
    for (int32_t v = 0; v < count; ++v)
        addScaledPairLanes<Avx2Lanes>(pairs[v], frames);
}

void addHeldRunAvx2(const HeldRun& run, float* out, int32_t frames, bool fromZero)
{
    addHeldRunLanes<Avx2Lanes>(run, out, frames, fromZero);
}

} // namespace orvan::mix
