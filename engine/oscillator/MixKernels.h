#pragma once

// The mixing loops of the voice paths, written out in SIMD where the target has SSE2. Every
// sample is rounded as in the plain loops.

#include "engine/core/Lanes.h"

#include <cstdint>

namespace orvan::mix {

// out += source
inline void add(const float* source, float* out, int32_t frames)
{
    int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
    for (; i + 4 <= frames; i += 4)
        (Sse2Lanes::load(out + i) + Sse2Lanes::load(source + i)).store(out + i);
#endif
    for (; i < frames; ++i)
        out[i] += source[i];
}

// out += source * gain
inline void addScaled(const float* source, float* out, int32_t frames, float gain)
{
    int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
    const Sse2Lanes g = Sse2Lanes::splat(gain);
    for (; i + 4 <= frames; i += 4)
        (Sse2Lanes::load(out + i) + Sse2Lanes::load(source + i) * g).store(out + i);
#endif
    for (; i < frames; ++i)
        out[i] += source[i] * gain;
}

// out += current * source, the gain gliding by k toward target after every sample.
inline void addGliding(const float* source, float* out, int32_t frames, float& current, float target, float k)
{
    float c = current;
    for (int32_t i = 0; i < frames; ++i) {
        out[i] += c * source[i];
        c += k * (target - c);
    }
    current = c;
}

// Two gliding channels in one pass; their gain chains hide each other's latency.
inline void addGlidingPair(const float* sourceA, const float* sourceB, float* outA, float* outB, int32_t frames,
                           float& currentA, float& currentB, float targetA, float targetB, float k)
{
    float a = currentA, b = currentB;
    for (int32_t i = 0; i < frames; ++i) {
        const float xa = sourceA[i];
        const float xb = sourceB[i];
        outA[i] += a * xa;
        outB[i] += b * xb;
        a += k * (targetA - a);
        b += k * (targetB - b);
    }
    currentA = a;
    currentB = b;
}

} // namespace orvan::mix
