// The rate converter's eight-output interpolation over Avx2Lanes: built with AVX2 and without
// fused multiply-adds (engine/CMakeLists.txt), run only where avx2LanesEnabled(). It compiles
// nothing but the kernel of SampleRateKernels.h, which lives in an unnamed namespace.

#include "engine/reverb/SampleRateKernels.h"

namespace orvan::src {

void interpolateOneAvx2(const float* const* h, double step, double& position, int32_t count, float* const* out)
{
    interpolateRows<Avx2Lanes, 1>(h, step, position, count, out);
}

void interpolateTwoAvx2(const float* const* h, double step, double& position, int32_t count, float* const* out)
{
    interpolateRows<Avx2Lanes, 2>(h, step, position, count, out);
}

} // namespace orvan::src
