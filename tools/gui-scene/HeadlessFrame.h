#pragma once

// A frame on a headless window, for the tests, benchmarks and tools that draw or dispatch
// through a frame with no editor listening.

#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "platform/window/HeadlessWindowPort.h"

#include <cstdint>
#include <memory>

namespace orvan::test {

using QuietEditor = QuietFrameEditor;

// A width x height frame at zoom 1 on a headless window; the frame owns the port.
struct HeadlessFrame {
    QuietEditor editor;
    HeadlessWindowPort* port;
    std::unique_ptr<Frame> frame;

    HeadlessFrame(int32_t width, int32_t height)
        : port(new HeadlessWindowPort(width, height)),
          frame(std::make_unique<Frame>(Rect{0, 0, width, height}, std::unique_ptr<WindowPort>(port), &editor, 1.0f))
    {
    }
};

} // namespace orvan::test
