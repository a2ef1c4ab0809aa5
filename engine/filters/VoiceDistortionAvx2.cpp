// The distortion's shaper over Avx2Lanes: built with AVX2 and without fused multiply-adds
// (engine/CMakeLists.txt), run only where avx2LanesEnabled(). It compiles nothing but the
// kernel of VoiceDistortionKernels.h, which lives in an unnamed namespace.

#include "engine/filters/VoiceDistortionKernels.h"

namespace orvan::shaper {

void shapeAvx2(const float* in, float* out, int32_t frames, float gain, float h)
{
    shapeLanes<Avx2Lanes>(in, out, frames, gain, h);
}

} // namespace orvan::shaper
