#pragma once

#include <cstdint>

namespace orvan {

// One gate's running state; positions count pattern steps.
struct TranceGateState {
    float delayRamp = 0.0f;  // 1 -> 0 while the gate is held open after its start
    float fadeInRamp = 0.0f; // 1 -> 0 while the gating fades in after the delay
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    float previousPosition = 0.0f;
    float position = 0.0f;
};

// Per-tick values the gate reads besides its own record: the shuffle of the global record
// (every gate uses it) and the modulation sums of the matrix.
struct TranceGateInputs {
    int8_t globalShuffle = 0; // the global gate record's shuffle byte
    float shuffleMod = 0.0f;  // destination 93
    float mixMod = 0.0f;      // destination 14
    float contourMod = 0.0f;  // destination 15
    float widthMod = 0.0f;    // destination 16
    float rampFactor = 1.0f;  // 44100 / sample rate
};

// A step pattern of up to 32 steps per channel that opens and closes a stereo signal in
// time with the song. The record is a 52-byte trance-gate section; every byte that indexes
// a table or the pattern is held to its range where it is used, so an edited record can
// never move a gate outside its pattern.
class TranceGate {
public:
    static constexpr int kMaxSteps = 32;
    static constexpr float kSnap = 1.0f / 16384.0f; // 2^-14
    static constexpr float kRampPerSample = 0.0075f;

    // Restarts the timing at the first key.
    static void start(TranceGateState& state, const int8_t* record, double tempo, double ticksPerSecond);
    // One control tick, whether or not the gate is applied.
    static void advance(TranceGateState& state, const int8_t* record, double tempo, double ticksPerSecond);
    // Gates frames of the stereo pair in place.
    static void apply(float* const* stereo, TranceGateState& state, const int8_t* record,
                      const TranceGateInputs& inputs, int32_t frames);

    // What the record's bytes mean once held to their ranges.
    static int length(const int8_t* record);    // 1..32 steps
    static int loopStart(const int8_t* record); // 0..length-1
    static double stepIncrement(const int8_t* record, double tempo, double ticksPerSecond);
    static bool leftBit(const int8_t* record, int step);
    static bool rightBit(const int8_t* record, int step);
    // The open targets of both channels for the pattern step under the previous position.
    static void targets(const TranceGateState& state, const int8_t* record, const TranceGateInputs& inputs,
                        float& left, float& right);
};

} // namespace orvan
