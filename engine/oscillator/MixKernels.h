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

// One voice's two gliding channels, as addGlidingPair takes them.
struct GlidingPair {
    const float* source[2];
    float* out[2];
    float current[2];
    float target[2];
};

constexpr int32_t kGlideLanes = 4;

// Up to kGlideLanes voices' gliding pairs side by side, lane v holding voice v's gain chains:
// each voice's outputs and gains come out exactly as from addGlidingPair. Four samples of the
// chains at a time are turned into four samples per voice, then mixed voice by voice.
inline void addGlidingPairs(GlidingPair* voices, int32_t count, int32_t frames, float k)
{
#if ORVAN_HAVE_SSE2_LANES
    float current[2][kGlideLanes], target[2][kGlideLanes];
    for (int c = 0; c < 2; ++c)
        for (int32_t v = 0; v < kGlideLanes; ++v) {
            const GlidingPair& p = voices[v < count ? v : 0];
            current[c][v] = p.current[c];
            target[c][v] = p.target[c];
        }
    Sse2Lanes a = Sse2Lanes::load(current[0]);
    Sse2Lanes b = Sse2Lanes::load(current[1]);
    const Sse2Lanes ta = Sse2Lanes::load(target[0]);
    const Sse2Lanes tb = Sse2Lanes::load(target[1]);
    const Sse2Lanes kk = Sse2Lanes::splat(k);
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        // ga[j] lane v: voice v's gain at sample i + j; after the transposes, ga[v] holds
        // voice v's gains at samples i .. i + 3.
        Sse2Lanes ga[4], gb[4];
        for (int j = 0; j < 4; ++j) {
            ga[j] = a;
            gb[j] = b;
            a = a + kk * (ta - a);
            b = b + kk * (tb - b);
        }
        Sse2Lanes::transpose(ga[0], ga[1], ga[2], ga[3]);
        Sse2Lanes::transpose(gb[0], gb[1], gb[2], gb[3]);
        for (int32_t v = 0; v < count; ++v) {
            const GlidingPair& p = voices[v];
            const Sse2Lanes xa = Sse2Lanes::load(p.source[0] + i);
            const Sse2Lanes xb = Sse2Lanes::load(p.source[1] + i);
            (Sse2Lanes::load(p.out[0] + i) + ga[v] * xa).store(p.out[0] + i);
            (Sse2Lanes::load(p.out[1] + i) + gb[v] * xb).store(p.out[1] + i);
        }
    }
    a.store(current[0]);
    b.store(current[1]);
    for (int32_t v = 0; v < count; ++v) {
        GlidingPair& p = voices[v];
        p.current[0] = current[0][v];
        p.current[1] = current[1][v];
        if (i < frames)
            addGlidingPair(p.source[0] + i, p.source[1] + i, p.out[0] + i, p.out[1] + i, frames - i, p.current[0],
                           p.current[1], p.target[0], p.target[1], k);
    }
#else
    for (int32_t v = 0; v < count; ++v) {
        GlidingPair& p = voices[v];
        addGlidingPair(p.source[0], p.source[1], p.out[0], p.out[1], frames, p.current[0], p.current[1],
                       p.target[0], p.target[1], k);
    }
#endif
}

} // namespace orvan::mix
