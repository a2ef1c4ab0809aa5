/*
 * Filters one channel in place, moving the coefficients linearly to a target over the block. Each
 * sample passes through one, two or four stages, and each stage updates its low, high and band
 * values several times before handing one output on. The channel keeps stage states and
 * coefficients between calls, so blocks must arrive in order, with first set on the opening one.
 */
#pragma once

// A plain transcription of the multi-stage filter's per-sample algorithm: one channel at a
// time, every branch taken at run time. The engine's MultiFilter must match it; the benchmark
// measures both.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvan::reference {

struct MultiFilterCoefficients {
    float g, k, F, sat;
};

struct MultiFilterStage {
    float low, notch, high, band;
};

struct MultiFilterChannel {
    MultiFilterStage stage[4];
    MultiFilterCoefficients c;
};

inline void multiFilterChannel(MultiFilterChannel& ch, int mode, MultiFilterCoefficients target, float* io,
                               int32_t frames, bool first)
{
    // Mode 7 gives tap 2 and two stages. That tap takes 4 passes with m = 1; mode 1 takes 2 passes
    // with m = 2, so the passes of a sample add up to the same step.
    const int tap = mode / 3;
    const int stages = mode % 3 == 0 ? 1 : (mode % 3 == 1 ? 2 : 4);
    const int b = (tap == 1 || tap == 2 || stages == 4) ? 4 : 2;
    const float m = 4.0f / b;
    if (first)
        ch.c = target;
    const float n = static_cast<float>(frames);
    const MultiFilterCoefficients step{(target.g - ch.c.g) / n, (target.k - ch.c.k) / n, (target.F - ch.c.F) / n,
                                       (target.sat - ch.c.sat) / n};
    auto output = [&](const MultiFilterStage& s) {
        switch (tap) {
        case 0: return s.low;
        case 1: return s.high;
        case 2: return s.band;
        default: return s.notch;
        }
    };
    for (int32_t i = 0; i < frames; ++i) {
        const MultiFilterCoefficients c = ch.c;
        const float x = io[i];
        MultiFilterStage& s1 = ch.stage[0];
        float damp = 0.0f;
        for (int r = 0; r < b; ++r) {
            damp = 3.0f * std::min(c.k, c.F) * s1.band;
            s1.high = x - (damp + s1.low);
            // Only the first stage limits its band value.
            s1.band = std::clamp(s1.band + m * c.g * s1.high, -1.0f, 1.0f);
            s1.low = s1.low + m * c.g * s1.band * ((1.0f - c.sat) + c.sat * std::fabs(s1.band));
        }
        s1.notch = x - damp;
        float y = output(s1);
        const float t = tap == 3 ? 1.0f : 0.65f;
        // Except for the notch tap, later stages get k moved towards 1: 0.2 becomes 0.65 * 0.2 +
        // 0.35 = 0.48.
        const float k2 = t * c.k + (1.0f - t);
        for (int st = 1; st < stages; ++st) {
            MultiFilterStage& s = ch.stage[st];
            const float previousNotch = std::fabs(ch.stage[st - 1].notch);
            for (int r = 0; r < b; ++r) {
                damp = 3.0f * std::min(k2, c.F) * s.band;
                s.high = y - (damp + s.low);
                s.band = s.band + m * c.g * s.high;
                // The saturation here follows the previous stage's notch, not this stage's own
                // band.
                s.low = s.low + m * c.g * s.band * ((1.0f - c.sat) + c.sat * previousNotch);
            }
            s.notch = y - damp;
            y = output(s);
        }
        io[i] = y;
        ch.c.g += step.g;
        ch.c.k += step.k;
        ch.c.F += step.F;
        ch.c.sat += step.sat;
    }
    ch.c = target;
}

} // namespace orvan::reference
