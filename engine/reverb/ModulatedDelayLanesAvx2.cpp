// The modulated delay's stretch kernels built with AVX2 and without fused multiply-adds
// (engine/CMakeLists.txt); run only where avx2LanesEnabled(). It compiles nothing but the
// kernels of ModulatedDelayKernels.h, which live in an unnamed namespace.

#include "engine/reverb/ModulatedDelayKernels.h"

namespace orvan::moddelay {

void runLinesAvx2(const Stretch& t, const int32_t* rows, const float* parts, int32_t run, float k1, float k2, float gA,
                  float gB, float& zA, float& zB)
{
    runLines(t, rows, parts, run, k1, k2, gA, gB, zA, zB);
}

void stepOffsetsAvx2(Sweep& s, float* offsets, int32_t count) { stepOffsets(s, offsets, count); }

void readPositionsAvx2(const float* offsets, int32_t wA, int32_t wB, int32_t* rows, float* parts, int32_t count,
                       int32_t length)
{
    readPositions(offsets, wA, wB, rows, parts, count, length);
}

} // namespace orvan::moddelay
