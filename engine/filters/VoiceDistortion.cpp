#include "engine/filters/VoiceDistortion.h"

#include "engine/core/Lanes.h"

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
    const float gain = ((4.0f * a * a + 1.0f) * boost + (1.0f - boost)) * (1.0f - a * value(kTrim)) * (h + 1.0f);
    for (int c = 0; c < 2 && output[c]; ++c) {
        float* out = output[c];
        const float* in = input && input[c] ? input[c] : out;
        int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
        const Sse2Lanes g = Sse2Lanes::splat(gain);
        const Sse2Lanes hh = Sse2Lanes::splat(h);
        const Sse2Lanes one = Sse2Lanes::splat(1.0f);
        for (; i + 4 <= frames; i += 4) {
            const Sse2Lanes x = Sse2Lanes::load(in + i);
            (g * x / (hh * Sse2Lanes::abs(x) + one)).store(out + i);
        }
#endif
        for (; i < frames; ++i)
            out[i] = gain * in[i] / (h * std::fabs(in[i]) + 1.0f);
    }
}

} // namespace orvan
