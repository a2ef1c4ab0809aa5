// Two biquads side by side, built with AVX2 and without fused multiply-adds
// (engine/CMakeLists.txt) for its three-operand encodings; run only where avx2LanesEnabled(). It
// compiles nothing but the kernel of BiquadKernels.h, which lives in an unnamed namespace.

#include "engine/reverb/BiquadKernels.h"

namespace orvan::biquad {

int32_t runPairFoursAvx2(CrossfadeBiquad::Set& a, CrossfadeBiquad::Set& b, const float* inputA, const float* inputB,
                         float* outputA, float* outputB, int32_t frames)
{
    return runPairFours(a, b, inputA, inputB, outputA, outputB, frames);
}

} // namespace orvan::biquad
