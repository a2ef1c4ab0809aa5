/*
 * Soft-clips a voice's audio: shape turns the drive, module value plus voice offset, into one gain
 * and one hardness per call, then runs each channel through the AVX2, SSE2 or plain loop.
 */
#include "engine/filters/VoiceDistortion.h"

#include "engine/core/CpuLanes.h"
#include "engine/filters/VoiceDistortionKernels.h"

#include <cmath>

namespace orvan {

VoiceDistortion::VoiceDistortion()
{
    setName("distortion");
    setParameterCount(kParameterCount);
    setParameter(kTrim, 0.8f);
    setActiveFlag(true);
}

void VoiceDistortion::resetVoice(int32_t voice)
{
    Module::resetVoice(voice);
    if (valid(voice))
        offsets_[voice] = 0.0f;
}

void VoiceDistortion::setDriveOffset(int32_t voice, float offset)
{
    if (valid(voice))
        offsets_[voice] = offset;
}

void VoiceDistortion::shape(float** output, float** input, int32_t frames, float a) const
{
    const float h = 40.0f * a * a * a * a;
    const float boost = value(kBoost);
    // The factor h + 1 cancels the shaper's divisor at |x| = 1: with a = 0.5, trim 0.8 and no
    // boost, h is 2.5 and gain 2.1, so a full-scale sample leaves at 2.1 / 3.5 = 0.6.
    const float gain = ((4.0f * a * a + 1.0f) * boost + (1.0f - boost)) * (1.0f - a * value(kTrim)) * (h + 1.0f);
    for (int c = 0; c < 2 && output[c]; ++c) {
        float* out = output[c];
        const float* in = input && input[c] ? input[c] : out;
#if ORVAN_HAVE_AVX2_DISPATCH
        if (avx2LanesEnabled()) {
            shaper::shapeAvx2(in, out, frames, gain, h);
            continue;
        }
#endif
#if ORVAN_HAVE_SSE2_LANES
        shaper::shapeLanes<Sse2Lanes>(in, out, frames, gain, h);
#else
        for (int32_t i = 0; i < frames; ++i)
            out[i] = gain * in[i] / (h * std::fabs(in[i]) + 1.0f);
#endif
    }
}

} // namespace orvan
