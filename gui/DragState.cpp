/*
 * Converts mouse travel into value change for a dragged control, with changeSpeed switching scale
 * mid-drag by means of pixelsPerRange.
 */
#include "gui/DragState.h"

#include "gui/View.h"

namespace orvan {

float DragState::pixelsPerRange(uint32_t buttons, float frameStep, float fineFactor, bool endless)
{
    float pixels = kPixelsPerRange;
    if ((buttons & MouseButton::shift) && frameStep == 1.0f)
        pixels *= fineFactor;
    if (endless)
        pixels *= kEndlessTurns;
    return pixels;
}

void DragState::changeSpeed(uint32_t newButtons, float d, float frameStep, float fineFactor, bool endless)
{
    if (newButtons == buttons)
        return;
    const float newPerPixel = 1.0f / pixelsPerRange(newButtons, frameStep, fineFactor, endless);
    // Solves for the start that leaves startValue + d * valuePerPixel unchanged: at d = 40, going
    // from 1/200 to 1/400 moves 0.5 to 0.6, both giving 0.7.
    startValue = d * (valuePerPixel - newPerPixel) + startValue;
    valuePerPixel = newPerPixel;
    buttons = newButtons;
}

uint32_t dragButtons(uint32_t buttons, bool pressing)
{
    if (buttons & MouseButton::right)
        buttons |= MouseButton::shift | MouseButton::left;
    if (pressing && (buttons & MouseButton::middle))
        buttons |= MouseButton::ctrl | MouseButton::left;
    return buttons;
}

} // namespace orvan
