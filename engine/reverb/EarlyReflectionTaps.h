#pragma once

#include <cstdint>

namespace orvan {

// One row of the early-reflection table: a left and a right tap (time in ms, level, pan).
struct EarlyReflectionTap {
    float leftTime, leftLevel, leftPan;
    float rightTime, rightLevel, rightPan;
};

inline constexpr int32_t kEarlyRoomTypes = 4;
inline constexpr int32_t kEarlyTableRows = 20;

// A type's list ends at the first row with a zero time; the fourth type is empty.
inline constexpr EarlyReflectionTap kEarlyReflectionTaps[kEarlyRoomTypes][kEarlyTableRows] = {
    {
        {4.0f, 0.65f, 0.0f, 16.0f, 0.91f, 1.0f},
        {30.0f, 0.78f, 0.1f, 52.0f, 0.65f, 0.9f},
        {68.0f, 1.04f, 0.2f, 88.0f, 0.78f, 0.8f},
        {152.0f, 0.78f, 0.9f, 160.0f, 0.78f, 0.2f},
        {178.0f, 0.52f, 1.0f, 196.0f, 0.65f, 0.0f},
        {230.0f, 0.6f, 0.4f, 265.0f, 0.4f, 0.6f},
    },
    {
        {35.0f, 0.8f, 0.3f, 85.0f, 0.8f, 1.5f},
        {150.0f, 1.1f, 0.2f, 100.0f, 0.9f, 0.5f},
        {200.0f, 0.9f, 0.4f, 230.0f, 1.0f, 0.6f},
        {230.0f, 1.0f, 0.1f, 290.0f, 1.0f, 0.7f},
        {400.0f, 1.0f, 0.0f, 420.0f, 1.1f, 0.9f},
        {460.0f, 0.8f, 0.2f, 500.0f, 0.7f, 0.8f},
    },
    {
        {85.0f, 0.64f, 0.0f, 80.7f, 0.72f, 1.0f},
        {128.1f, 0.72f, 0.2f, 121.7f, 0.64f, 0.8f},
        {183.0f, 0.26f, 0.6f, 198.0f, 0.28f, 0.3f},
        {247.6f, 0.34f, 0.8f, 256.3f, 0.36f, 0.2f},
        {366.1f, 0.56f, 1.0f, 387.5f, 0.7f, 0.0f},
        {536.1f, 0.8f, 0.6f, 483.3f, 0.8f, 0.0f},
        {687.9f, 0.88f, 0.0f, 613.6f, 0.8f, 1.0f},
    },
    {},
};

} // namespace orvan
