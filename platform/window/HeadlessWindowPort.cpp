/*
 * Acts as a window without a display: events come from inject, frames land in a pixel buffer, and
 * each present call is recorded. Accepted events wait in a queue until pump hands them to the
 * handler. destroy queues a closed event, and the window counts as alive until pump takes that
 * event out.
 */
#include "platform/window/HeadlessWindowPort.h"

#include <algorithm>

namespace orvan {

// Negative sizes become 0, giving an empty buffer; a pixel takes 4 bytes.
HeadlessWindowPort::HeadlessWindowPort(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(size_t(width_) * size_t(height_) * 4)
{
}

void HeadlessWindowPort::inject(const PortEvent& event)
{
    const bool key = event.kind == PortEvent::Kind::keyDown || event.kind == PortEvent::Kind::keyUp;
    if (alive_ && (!key || keyFocus_))
        events_.push_back(event);
}

void HeadlessWindowPort::destroy()
{
    if (!alive_)
        return;
    // Events still waiting are dropped, so closed is delivered next.
    events_.clear();
    PortEvent closed;
    closed.kind = PortEvent::Kind::closed;
    events_.push_back(closed);
}

void HeadlessWindowPort::pump(const Handler& handler)
{
    while (!events_.empty()) {
        // Taken out before the call, so the handler may inject or destroy and the loop picks up
        // the result.
        const PortEvent event = std::move(events_.front());
        events_.pop_front();
        if (event.kind == PortEvent::Kind::closed)
            alive_ = false;
        handler(event);
    }
}

void HeadlessWindowPort::present(const PortImage& image, const PortRect& source, const PortRect& window)
{
    presents_.push_back(Present{source, window});
    if (!alive_)
        return;
    const PortRect shown{std::max(window.left, 0), std::max(window.top, 0), std::min(window.right, width_),
        std::min(window.bottom, height_)};
    if (shown.isEmpty() || source.isEmpty())
        return;
    // Stretch the whole window rectangle, then keep the part inside the window.
    std::vector<uint8_t> staging(size_t(window.width()) * size_t(window.height()) * 4);
    // With window.left at -10, shown.left is 0 and the copy below starts at staging column 10.
    stretchNearest(image, source, window, staging.data(), window.width() * 4);
    for (int32_t y = shown.top; y < shown.bottom; ++y)
        std::copy_n(&staging[(size_t(y - window.top) * size_t(window.width()) + size_t(shown.left - window.left)) * 4],
            size_t(shown.width()) * 4, &pixels_[(size_t(y) * size_t(width_) + size_t(shown.left)) * 4]);
}

bool HeadlessWindowPort::screenPosition(int32_t& x, int32_t& y) const
{
    x = 0;
    y = 0;
    return alive_;
}

} // namespace orvan
