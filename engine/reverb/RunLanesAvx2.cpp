// The allpass run and the reflections' scatter over Avx2Lanes: built with AVX2 and without fused
// multiply-adds (engine/CMakeLists.txt), run only where avx2LanesEnabled(). It compiles nothing
// but the kernels of RunKernels.h, which live in an unnamed namespace.

#include "engine/reverb/RunKernels.h"

namespace orvan::runs {

void allpassAvx2(float* cell, const float* input, float* output, int32_t run, float g)
{
    allpassRun<Avx2Lanes>(cell, input, output, run, g);
}

void scatterAvx2(float* frame, const float* source, int32_t run, float toLeft, float toRight)
{
    scatterRun<Avx2Lanes>(frame, source, run, toLeft, toRight);
}

} // namespace orvan::runs
