#pragma once

#include "gui/Rect.h"

#include <cstdint>

namespace orvan {

// What a dragged value control keeps between the press and the release.
struct DragState {
    static constexpr float kPixelsPerRange = 200.0f;
    static constexpr float kEndlessTurns = 4.0f;

    Point start;
    float startValue = 0.0f;
    float valuePerPixel = 1.0f / kPixelsPerRange;
    uint32_t buttons = 0;

    // Pixels for the whole range: slower with Shift (only at a frame step of 1), four
    // times slower again for an endless knob.
    static float pixelsPerRange(uint32_t buttons, float frameStep, float fineFactor, bool endless);

    // Takes a new speed for a changed button word, moving the start value so that the
    // value at the distance d stays where it is.
    void changeSpeed(uint32_t newButtons, float d, float frameStep, float fineFactor, bool endless);
};

// The mouse conventions of the dragged controls: the right button drags finely (Shift),
// the middle button resets (Ctrl, in mouseDown only).
uint32_t dragButtons(uint32_t buttons, bool pressing);

} // namespace orvan
