// The tapped combs' eight-lane bank kernel over Avx2Lanes: built with AVX2 and without fused
// multiply-adds (engine/CMakeLists.txt), run only where avx2LanesEnabled(). It compiles nothing
// but the kernel of TapCombKernels.h, which lives in an unnamed namespace.

#include "engine/reverb/TapCombKernels.h"

namespace orvan::comb {

void runGroupAvx2(CombLane* lanes, int32_t frames) { runGroup<Avx2Lanes>(lanes, frames); }

} // namespace orvan::comb
