#pragma once

#include <cmath>
#include <cstdint>

namespace orvan {

// Equal-power pan of one mono sub-voice into a stereo bus, with gains that glide toward their
// targets (coefficient 330 / sample rate) and snap when within 2^-14.
struct PanRamp {
    float left = 0.0f;
    float right = 0.0f;
    bool initialised = false;

    static constexpr float kSnap = 1.0f / 16384.0f;

    void mix(const float* source, float* outLeft, float* outRight, int32_t frames, float gain, float pan,
             float sampleRate)
    {
        mix(source, source, outLeft, outRight, frames, gain, pan, sampleRate);
    }

    // A stereo source: each side feeds its own output.
    void mix(const float* sourceLeft, const float* sourceRight, float* outLeft, float* outRight, int32_t frames,
             float gain, float pan, float sampleRate)
    {
        const float angle = pan * 1.5707964f;
        const float targetLeft = gain * std::cos(angle);
        const float targetRight = gain * std::sin(angle);
        if (!initialised) {
            left = targetLeft;
            right = targetRight;
            initialised = true;
        }
        const float k = sampleRate > 330.0f ? 330.0f / sampleRate : 1.0f;
        left = mixChannel(sourceLeft, outLeft, frames, left, targetLeft, k);
        right = mixChannel(sourceRight, outRight, frames, right, targetRight, k);
    }

private:
    static float mixChannel(const float* source, float* out, int32_t frames, float current, float target, float k)
    {
        if (!out)
            return current;
        if (std::fabs(target - current) < kSnap) {
            if (target < kSnap)
                return target;
            if (std::fabs(1.0f - target) < kSnap) {
                for (int32_t i = 0; i < frames; ++i)
                    out[i] += source[i];
            } else {
                for (int32_t i = 0; i < frames; ++i)
                    out[i] += source[i] * target;
            }
            return target;
        }
        for (int32_t i = 0; i < frames; ++i) {
            out[i] += current * source[i];
            current += k * (target - current);
        }
        return current;
    }
};

} // namespace orvan
