/*
 * Tracks which keys of a channel are down, from note events to the markers that callers read.
 * pressKey appends to the press order and releaseKey closes the gap, so the last entry is the
 * newest key still held. Both keep heldCount, keyVelocity and the note markers in step with that
 * order, and reset forgets it.
 */
#include "plugin/model/ChannelState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvan {

ChannelState::ChannelState()
{
    reset();
    std::memset(keyVelocity, 0, sizeof keyVelocity);
    std::memset(order, 0, sizeof order);
    std::memset(controllers, 0, sizeof controllers);
    std::memset(polyPressure, 0, sizeof polyPressure);
    pressure = pitchBend = 0.0f;
    keyLow = velocityLow = 0;
    keyHigh = velocityHigh = 127;
}

void ChannelState::resetControllers()
{
    sustain = false;
    controllers[7] = 1.0f;
    controllers[8] = 0.5f;
    controllers[10] = 0.5f;
    controllers[11] = 1.0f;
    controllers[64] = 0.0f;
}

void ChannelState::reset()
{
    resetControllers();
    // From 32 held keys the whole table is wiped; below that only the held keys are zeroed, so
    // stored release velocities of other keys survive.
    if (heldCount >= 32) {
        std::memset(keyVelocity, 0, sizeof keyVelocity);
    } else {
        for (int32_t i = 0; i < heldCount; ++i)
            keyVelocity[order[i] & 127] = 0;
    }
    heldCount = 0;
    firstNote = lastNote = -1;
    lowestNote = 127;
    highestNote = -1;
    static constexpr int8_t kSplits[5] = {36, 48, 60, 72, 84};
    std::memcpy(splitKeys, kSplits, sizeof splitKeys);
}

int32_t ChannelState::pressKey(int32_t key, int32_t velocity)
{
    const int32_t before = heldCount;
    if (key < 0 || key > 127)
        return before;
    // Releasing a held key first moves it to the end: with 60, 64 held, pressing 60 again gives
    // 64, 60 and returns 2.
    if (keyVelocity[key] > 0)
        releaseKey(key, 64);
    if (key < keyLow || key > keyHigh || velocity < velocityLow || velocity > velocityHigh)
        return before;
    keyVelocity[key] = static_cast<int8_t>(velocity);
    order[heldCount++] = static_cast<int8_t>(key);
    if (key < lowestNote)
        lowestNote = static_cast<int8_t>(key);
    if (key > highestNote)
        highestNote = static_cast<int8_t>(key);
    firstNote = order[0];
    lastNote = static_cast<int8_t>(key);
    return before;
}

int32_t ChannelState::releaseKey(int32_t key, int32_t releaseVelocity)
{
    if (key < 0 || key > 127)
        return heldCount;
    // The sign marks the key as up, so 64 is stored as -64; the cap at 127 keeps it within int8_t.
    keyVelocity[key] = static_cast<int8_t>(-std::min(std::abs(releaseVelocity), 127));
    int32_t at = -1;
    for (int32_t i = 0; i < heldCount; ++i)
        if (order[i] == key) {
            at = i;
            break;
        }
    if (at >= 0) {
        for (int32_t i = at; i + 1 < heldCount; ++i)
            order[i] = order[i + 1];
        --heldCount;
        if (heldCount == 0) {
            lowestNote = 127;
            highestNote = 0;
        } else if (key == lowestNote || key == highestNote) {
            // Only losing an extreme needs a rescan of the remaining keys.
            lowestNote = 127;
            highestNote = 0;
            for (int32_t i = 0; i < heldCount; ++i) {
                if (order[i] < lowestNote)
                    lowestNote = order[i];
                if (order[i] > highestNote)
                    highestNote = order[i];
            }
        }
    }
    firstNote = order[0];
    lastNote = heldCount > 0 ? order[heldCount - 1] : order[0];
    return heldCount;
}

} // namespace orvan
