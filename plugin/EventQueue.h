#pragma once

#include "plugin/QueuedEvent.h"

#include <cstdint>

namespace orvan {

// A fixed ring of MIDI events waiting for their control tick. Filled and drained on the
// audio thread only, so it has no lock.
class EventQueue {
public:
    static constexpr int32_t kCapacity = 1024;

    EventQueue() { clear(); }

    void clear();
    // Claims the slot at the write index, filled with the defaults. When the ring is full
    // the oldest waiting event is dropped first, so the order of the rest is kept.
    QueuedEvent& push(int32_t channel, int32_t offset);
    // Makes the last pushed event visible to the reader.
    void commit();
    QueuedEvent* peek();
    void pop();

    // Limits the offsets of the events that arrived since the last call to 0..frames-1:
    // an event is always dispatched in the block it arrived with.
    void clampArrivals(int32_t frames);
    // Moves every waiting offset back by frames (not below 0), when a long host block is
    // rendered in pieces.
    void shiftOffsets(int32_t frames);

    int32_t count() const { return count_; }

private:
    static constexpr int32_t kMask = kCapacity - 1;

    int32_t write_ = 0;
    int32_t read_ = 0;
    int32_t count_ = 0;
    int32_t arrivals_ = 0; // committed since the last clampArrivals
    QueuedEvent events_[kCapacity];
};

} // namespace orvan
