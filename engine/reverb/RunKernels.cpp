/*
 * Picks the form of each kernel on every call: the AVX2 build where it is compiled in and enabled,
 * otherwise a baseline fixed at compile time, SSE2 or plain float.
 */
#include "engine/reverb/RunKernels.h"

#include "engine/core/CpuLanes.h"

namespace orvan::runs {

namespace {
#if ORVAN_HAVE_SSE2_LANES
using Baseline = Sse2Lanes;
#else
using Baseline = float;
#endif
} // namespace

void allpass(float* cell, const float* input, float* output, int32_t run, float g)
{
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled()) {
        allpassAvx2(cell, input, output, run, g);
        return;
    }
#endif
    // A run of zero or less touches no memory.
    allpassRun<Baseline>(cell, input, output, run, g);
}

void scatter(float* frame, const float* source, int32_t run, float toLeft, float toRight)
{
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled()) {
        scatterAvx2(frame, source, run, toLeft, toRight);
        return;
    }
#endif
    scatterRun<Baseline>(frame, source, run, toLeft, toRight);
}

} // namespace orvan::runs
