/*
 * Works as a ring in which count_ alone decides what the reader sees, while push and commit split
 * the adding of an event in two. push moves the write index and commit raises the count, so each
 * push needs exactly one commit before the next.
 */
#include "plugin/EventQueue.h"

#include <algorithm>
#include <cstring>

namespace orvan {

void EventQueue::clear()
{
    write_ = read_ = count_ = arrivals_ = 0;
    std::memset(events_, 0, sizeof events_);
}

QueuedEvent& EventQueue::push(int32_t channel, int32_t offset)
{
    if (count_ == kCapacity) {
        read_ = (read_ + 1) & kMask;
        --count_;
        // Arrivals are the newest entries, so they can't outnumber the events left.
        arrivals_ = std::min(arrivals_, count_);
    }
    QueuedEvent& e = events_[write_];
    e = QueuedEvent{offset, 1, channel, -1, 0, -1, 0, 0.0f};
    write_ = (write_ + 1) & kMask;
    return e;
}

void EventQueue::commit()
{
    if (count_ < kCapacity) {
        ++count_;
        arrivals_ = std::min(arrivals_ + 1, count_);
    }
}

QueuedEvent* EventQueue::peek() { return count_ > 0 ? &events_[read_] : nullptr; }

void EventQueue::pop()
{
    if (count_ == 0)
        return;
    read_ = (read_ + 1) & kMask;
    --count_;
    arrivals_ = std::min(arrivals_, count_);
}

void EventQueue::clampArrivals(int32_t frames)
{
    const int32_t last = std::max(frames - 1, 0);
    // With 5 waiting and 2 arrivals, entries 3 and 4 from the read index are limited.
    for (int32_t i = count_ - arrivals_; i < count_; ++i) {
        QueuedEvent& e = events_[(read_ + i) & kMask];
        e.offset = std::clamp(e.offset, 0, last);
    }
    arrivals_ = 0;
}

void EventQueue::shiftOffsets(int32_t frames)
{
    for (int32_t i = 0; i < count_; ++i) {
        QueuedEvent& e = events_[(read_ + i) & kMask];
        e.offset = std::max(e.offset - frames, 0);
    }
}

} // namespace orvan
