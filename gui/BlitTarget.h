#pragma once

#include "gui/PixelView.h"
#include "gui/Rect.h"

namespace orvan {

// Where the draw context shows its front buffer: the frame's window, or an image in
// memory when there is no window.
class BlitTarget {
public:
    virtual ~BlitTarget() = default;

    // Shows the source rectangle of the front buffer (frame pixels) in the window
    // rectangle (window pixels); the two differ in size when the frame is zoomed.
    // smooth asks for a filtered stretch.
    virtual void blit(const PixelView& front, const Rect& source, const Rect& window, bool smooth) = 0;
};

} // namespace orvan
