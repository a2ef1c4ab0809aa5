#pragma once

#include "gui/BlitTarget.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvan {

// A window in memory: blits land in its own pixel buffer (stretched by the nearest
// pixel) and are recorded, for running the kit without a display.
class HeadlessBlitTarget : public BlitTarget {
public:
    struct Call {
        Rect source;
        Rect window;
        bool smooth;
    };

    HeadlessBlitTarget(int32_t width, int32_t height);

    void blit(const PixelView& front, const Rect& source, const Rect& window, bool smooth) override;

    const PixelView& view() const { return view_; }
    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    std::unique_ptr<uint8_t[]> pixels_;
    PixelView view_;
    std::vector<Call> calls_;
};

} // namespace orvan
