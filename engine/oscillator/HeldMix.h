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

// Voices waiting to be added into one output channel at held gains, in their order.
struct HeldRun {
    static constexpr int32_t kMaxVoices = 16; // a whole batch of the voice filter
    const float* source[kMaxVoices];
    float gain[kMaxVoices];
    uint32_t unscaled = 0; // bit k: voice k is added unscaled
    int32_t count = 0;

    void push(const float* from, float by)
    {
        source[count] = from;
        gain[count] = by;
        ++count;
    }
    void pushUnscaled(const float* from)
    {
        unscaled |= 1u << count;
        push(from, 1.0f);
    }
    void clear()
    {
        unscaled = 0;
        count = 0;
    }
};

// out += each source of the run in turn, times its gain where scaled: every sample receives
// the additions of add and addScaled, voice after voice, and out is loaded and stored once
// for all of them. fromZero: out is written as if it had been cleared first (an empty run
// clears it). Eight samples a step where avx2LanesEnabled(), else four, with the same bits.
void addHeldRun(const HeldRun& run, float* out, int32_t frames, bool fromZero);

// The AVX2 form, only on a CPU that has it.
void addHeldRunAvx2(const HeldRun& run, float* out, int32_t frames, bool fromZero);

} // namespace orvan::mix
