#pragma once

#include <cstdint>

namespace orvan {

// The engine's per-voice block, one per voice-pool slot; filled at voice start.
struct VoiceParams {
    int32_t layer;
    int32_t startOffset;   // control ticks before the voice's first tick
    uint8_t pickMask[4];   // 0xFF for each oscillator slot the voice plays
    float targetGain[2];   // ramp targets into the layer bus; zero when stolen
    float currentGain[2];
    float randomCutoff;
    float randomPan;
    float alternatingPan;
    float keyPan;
    float spikeGain;       // 1..3
    float spikeTime;
    float detune[4][2];    // per slot, normal and octave-up source, semitones
    float gain[4][2];      // per slot, zone gain of the normal and octave-up source
};

} // namespace orvan
