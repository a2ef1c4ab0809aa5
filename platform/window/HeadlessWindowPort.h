#pragma once

#include "platform/window/WindowPort.h"

#include <deque>
#include <vector>

namespace orvan {

// A window in memory for running the kit without a display: the test injects events
// (with their times) and reads what was presented.
class HeadlessWindowPort : public WindowPort {
public:
    struct Present {
        PortRect source;
        PortRect window;
    };

    HeadlessWindowPort(int32_t width, int32_t height);

    bool isAlive() const override { return alive_; }
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    void pump(const Handler& handler) override;
    void present(const PortImage& image, const PortRect& source, const PortRect& window) override;
    void sync() override {}
    void wait(int) override {}
    void setCursor(PortCursor cursor) override { cursor_ = cursor; }
    void setKeyFocus(bool focus) override { keyFocus_ = focus; }
    bool screenPosition(int32_t& x, int32_t& y) const override;
    uint32_t doubleClickTime() const override { return doubleClickTime_; }
    uintptr_t nativeHandle() const override { return 0; }

    // Queued until the next pump. Key events are dropped unless the key focus is set, as
    // the window takes no keys then.
    void inject(const PortEvent& event);
    // The window goes away, as when the host destroys its parent window.
    void destroy();
    void setDoubleClickTime(uint32_t ms) { doubleClickTime_ = ms; }

    PortImage image() const { return PortImage{pixels_.data(), width_, height_, width_ * 4}; }
    const std::vector<Present>& presents() const { return presents_; }
    void clearPresents() { presents_.clear(); }
    PortCursor cursor() const { return cursor_; }
    bool keyFocus() const { return keyFocus_; }

private:
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> pixels_;
    std::deque<PortEvent> events_;
    std::vector<Present> presents_;
    PortCursor cursor_ = PortCursor::standard;
    uint32_t doubleClickTime_ = 400;
    bool keyFocus_ = false;
    bool alive_ = true;
};

} // namespace orvan
