#pragma once

#include <cstdint>

namespace orvan {

// The state of one MIDI channel: held keys in the order pressed, key and velocity ranges,
// sustain, controller values, pressures and the pitch bend.
class ChannelState {
public:
    ChannelState();

    // The default controllers, held keys forgotten, note markers and split keys reset.
    void reset();
    // Sustain off and the five default controllers: 7 and 11 full, 8 and 10 centred, 64 off.
    void resetControllers();
    // Returns the held count before the call.
    int32_t pressKey(int32_t key, int32_t velocity);
    // Returns the held count after the call.
    int32_t releaseKey(int32_t key, int32_t releaseVelocity);

    int8_t keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
    int8_t firstNote = -1, lastNote = -1, lowestNote = 127, highestNote = -1;
    int8_t splitKeys[5] = {36, 48, 60, 72, 84};
    int8_t keyVelocity[128] = {}; // > 0 held, <= 0 minus the release velocity
    int8_t order[128] = {};       // held keys in the order pressed
    int32_t heldCount = 0;
    bool sustain = false;
    float controllers[128] = {};
    float pressure = 0.0f;
    float pitchBend = 0.0f;
    float polyPressure[128] = {};
};

} // namespace orvan
