// The state-variable filter's eight-lane kernels over Avx2Lanes: built with AVX2 and without
// fused multiply-adds (engine/CMakeLists.txt), run only where avx2LanesEnabled(). It compiles
// nothing but the kernels of StateVariableKernels.h, which live in an unnamed namespace, so no
// function shared with the baseline sources gets an AVX2 copy here.

#include "engine/filters/StateVariableKernels.h"

namespace orvan::svf {

void runWideBatchAvx2(WideBatch& b, int32_t frames, int32_t mode, bool saturating)
{
    runWideBatch<Avx2Lanes>(b, frames, mode, saturating);
}

void runWideBatchPairAvx2(WideBatch& a, WideBatch& b, int32_t frames, int32_t mode, bool saturating)
{
    runWideBatchPair<Avx2Lanes>(a, b, frames, mode, saturating);
}

} // namespace orvan::svf
