#pragma once

#include <cstdint>

namespace orvan::mix {

// One voice's stereo mix at held gains: out[c] += source[c] * gain[c].
struct HeldPair {
    const float* source[2];
    float* out[2];
    float gain[2];
};

// Each pair's two channels in one pass, voice after voice: eight samples a step where
// avx2LanesEnabled(), else four, with the same bits.
void addScaledPairs(const HeldPair* pairs, int32_t count, int32_t frames);

// The AVX2 form, only on a CPU that has it.
void addScaledPairsAvx2(const HeldPair* pairs, int32_t count, int32_t frames);

} // namespace orvan::mix
