#pragma once

#include "engine/oscillator/MixKernels.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace orvan {

// Equal-power pan of one mono sub-voice into a stereo bus, with gains that glide toward their
// targets (coefficient 330 / sample rate) and snap when within 2^-14.
struct PanRamp {
    float left = 0.0f;
    float right = 0.0f;
    bool initialised = false;
    // The last gain and pan and their targets (all zero fits a zeroed record).
    uint32_t gainBits = 0;
    uint32_t panBits = 0;
    float targetLeft = 0.0f;
    float targetRight = 0.0f;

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
        if (std::bit_cast<uint32_t>(gain) != gainBits || std::bit_cast<uint32_t>(pan) != panBits) {
            const float angle = pan * 1.5707964f;
            targetLeft = gain * std::cos(angle);
            targetRight = gain * std::sin(angle);
            gainBits = std::bit_cast<uint32_t>(gain);
            panBits = std::bit_cast<uint32_t>(pan);
        }
        if (!initialised) {
            left = targetLeft;
            right = targetRight;
            initialised = true;
        }
        const float k = sampleRate > 330.0f ? 330.0f / sampleRate : 1.0f;
        if (outLeft && outRight && gliding(left, targetLeft) && gliding(right, targetRight)) {
            mix::addGlidingPair(sourceLeft, sourceRight, outLeft, outRight, frames, left, right, targetLeft,
                                targetRight, k);
            return;
        }
        left = mixChannel(sourceLeft, outLeft, frames, left, targetLeft, k);
        right = mixChannel(sourceRight, outRight, frames, right, targetRight, k);
    }

private:
    static bool gliding(float current, float target) { return !(std::fabs(target - current) < kSnap); }

    static float mixChannel(const float* source, float* out, int32_t frames, float current, float target, float k)
    {
        if (!out)
            return current;
        if (!gliding(current, target)) {
            if (target < kSnap)
                return target;
            if (std::fabs(1.0f - target) < kSnap)
                mix::add(source, out, frames);
            else
                mix::addScaled(source, out, frames, target);
            return target;
        }
        mix::addGliding(source, out, frames, current, target, k);
        return current;
    }
};

} // namespace orvan
