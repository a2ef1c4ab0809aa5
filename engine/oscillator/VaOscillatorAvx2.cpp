// The segment oscillator's kernels with their corrections added eight taps at a time: built
// with AVX2 and without fused multiply-adds (engine/CMakeLists.txt), run only where
// avx2LanesEnabled(). It compiles nothing but the kernels of SegmentKernels.h, which live in an
// unnamed namespace, so no function shared with the baseline sources gets an AVX2 copy here.

#include "engine/oscillator/SegmentKernels.h"
#include "engine/oscillator/VaOscillator.h"

namespace orvan {

void VaOscillator::renderSegmentRunAvx2(SubVoice& s, float step, float morph, float* out, int32_t frames) const
{
    osc::renderRun<Avx2Lanes>({waveform_->chain, dc_}, s, step, morph, out, frames);
}

void VaOscillator::renderSegmentLaneRunAvx2(SubVoice* const (&subs)[kLanes], const float (&steps)[kLanes],
                                            const float (&morphs)[kLanes], float* const (&outs)[kLanes],
                                            int32_t count, int32_t frames) const
{
    osc::renderLaneRun<Avx2Lanes>({waveform_->chain, dc_}, subs, steps, morphs, outs, count, frames);
}

void VaOscillator::renderSegmentWideRunAvx2(SubVoice* const (&subs)[kWideLanes], const float (&steps)[kWideLanes],
                                            const float (&morphs)[kWideLanes], float* const (&outs)[kWideLanes],
                                            int32_t frames) const
{
    osc::renderWideRun<Avx2Lanes, Avx2Lanes>({waveform_->chain, dc_}, subs, steps, morphs, outs, frames);
}

} // namespace orvan
