#pragma once

#include "engine/oscillator/HeldMix.h"
#include "engine/oscillator/MixKernels.h"

#include <algorithm>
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
    // The cosine and sine of the pan angle are kept while the pan stays (the gain moves every
    // control tick along an envelope, the pan seldom).
    bool panKnown = false;
    // Both sides sit at their targets, neither silent nor unity: the next call at the same
    // gain and pan mixes at held gains.
    bool held = false;
    // The last gain and pan and their targets (all zero fits a zeroed record).
    uint32_t gainBits = 0;
    uint32_t panBits = 0;
    float targetLeft = 0.0f;
    float targetRight = 0.0f;
    float panCos = 0.0f;
    float panSin = 0.0f;

    static constexpr float kSnap = 1.0f / 16384.0f;

    // The glide per sample at sampleRate.
    static float coefficient(float sampleRate) { return sampleRate > 330.0f ? 330.0f / sampleRate : 1.0f; }

    void mix(const float* source, float* outLeft, float* outRight, int32_t frames, float gain, float pan,
             float sampleRate)
    {
        mix(source, source, outLeft, outRight, frames, gain, pan, sampleRate);
    }

    // A stereo source: each side feeds its own output.
    void mix(const float* sourceLeft, const float* sourceRight, float* outLeft, float* outRight, int32_t frames,
             float gain, float pan, float sampleRate)
    {
        retarget(gain, pan);
        if (glidesBoth(outLeft, outRight)) {
            mix::addGlidingPair(sourceLeft, sourceRight, outLeft, outRight, frames, left, right, targetLeft,
                                targetRight, coefficient(sampleRate));
            return;
        }
        mixChannels(sourceLeft, sourceRight, outLeft, outRight, frames, coefficient(sampleRate));
    }

    // One voice of a group: its source, its stereo bus, its gain and pan this call.
    struct GroupVoice {
        PanRamp* ramp;
        const float* source;
        float* out[2];
        float gain;
        float pan;
    };

    static constexpr int32_t kGroupVoices = 2 * mix::kGlideLanes;

    // Mixes up to kGroupVoices mono voices into their own buses (no two sharing a buffer),
    // each exactly as ramp->mix(source, out[0], out[1], frames, gain, pan, sampleRate) would;
    // the voices whose gains glide on both sides run side by side, kGlideLanes at a time.
    static void mixGroup(const GroupVoice* voices, int32_t count, int32_t frames, float sampleRate)
    {
        const float k = coefficient(sampleRate);
        mix::HeldPair holding[kGroupVoices];
        mix::GlidingPair gliding[kGroupVoices];
        PanRamp* glidingRamps[kGroupVoices];
        int32_t h = 0, n = 0;
        for (int32_t v = 0; v < count && v < kGroupVoices; ++v) {
            const GroupVoice& g = voices[v];
            PanRamp& r = *g.ramp;
            r.retarget(g.gain, g.pan);
            if (r.held && g.out[0] && g.out[1]) {
                holding[h++] = {{g.source, g.source}, {g.out[0], g.out[1]}, {r.left, r.right}};
            } else if (r.glidesBoth(g.out[0], g.out[1])) {
                gliding[n] = {{g.source, g.source}, {g.out[0], g.out[1]}, {r.left, r.right},
                              {r.targetLeft, r.targetRight}};
                glidingRamps[n++] = &r;
            } else {
                r.mixChannels(g.source, g.source, g.out[0], g.out[1], frames, k);
            }
        }
        if (h > 0)
            mix::addScaledPairs(holding, h, frames);
        for (int32_t j = 0; j < n; j += mix::kGlideLanes) {
            const int32_t lanes = std::min(n - j, mix::kGlideLanes);
            mix::GlidingPair& g = gliding[j];
            if (lanes == 1)
                mix::addGlidingPair(g.source[0], g.source[1], g.out[0], g.out[1], frames, g.current[0],
                                    g.current[1], g.target[0], g.target[1], k);
            else
                mix::addGlidingPairs(&g, lanes, frames, k);
        }
        for (int32_t j = 0; j < n; ++j) {
            glidingRamps[j]->left = gliding[j].current[0];
            glidingRamps[j]->right = gliding[j].current[1];
        }
    }

private:
    // Targets of a new gain or pan; a ramp that starts takes them at once.
    void retarget(float gain, float pan)
    {
        const uint32_t g = std::bit_cast<uint32_t>(gain);
        const uint32_t p = std::bit_cast<uint32_t>(pan);
        if (g != gainBits || p != panBits) {
            held = false;
            if (p != panBits || !panKnown) {
                const float angle = pan * 1.5707964f;
                panCos = std::cos(angle);
                panSin = std::sin(angle);
                panKnown = true;
            }
            targetLeft = gain * panCos;
            targetRight = gain * panSin;
            gainBits = g;
            panBits = p;
        }
        if (!initialised) {
            left = targetLeft;
            right = targetRight;
            initialised = true;
        }
    }

    bool glidesBoth(const float* outLeft, const float* outRight) const
    {
        return outLeft && outRight && gliding(left, targetLeft) && gliding(right, targetRight);
    }

    // Each side on its own: held, snapped or gliding. Both sides held at a gain other than
    // zero and one are mixed in one pass, and so are they on the next calls while the gain and
    // pan stay.
    void mixChannels(const float* sourceLeft, const float* sourceRight, float* outLeft, float* outRight,
                     int32_t frames, float k)
    {
        held = outLeft && outRight && scaledHold(left, targetLeft) && scaledHold(right, targetRight);
        if (held) {
            left = targetLeft;
            right = targetRight;
            const mix::HeldPair pair = {{sourceLeft, sourceRight}, {outLeft, outRight}, {left, right}};
            mix::addScaledPairs(&pair, 1, frames);
            return;
        }
        left = mixChannel(sourceLeft, outLeft, frames, left, targetLeft, k);
        right = mixChannel(sourceRight, outRight, frames, right, targetRight, k);
    }

    static bool gliding(float current, float target) { return !(std::fabs(target - current) < kSnap); }
    // Snapped to a target that is neither silent nor unity.
    static bool scaledHold(float current, float target)
    {
        return !gliding(current, target) && !(target < kSnap) && !(std::fabs(1.0f - target) < kSnap);
    }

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
