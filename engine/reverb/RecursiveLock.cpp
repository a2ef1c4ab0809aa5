/*
 * Lets one thread take a lock repeatedly while others sleep on an event. The state word decides
 * who holds it; owner_ and count_ serve the holder's nested calls, so each successful lock or
 * tryLock needs its own unlock. Relaxed order is enough for owner_, since a thread finds its own
 * id there only if it stored it.
 */
#include "engine/reverb/RecursiveLock.h"

namespace orvan {

uint32_t RecursiveLock::currentThreadId()
{
    static std::atomic<uint32_t> counter{0};
    thread_local uint32_t id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

bool RecursiveLock::ownedByCaller() const
{
    return owner_.load(std::memory_order_relaxed) == currentThreadId();
}

void RecursiveLock::lock()
{
    const uint32_t self = currentThreadId();
    int32_t expected = kFree;
    if (!state_.compare_exchange_strong(expected, kHeld)) {
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++count_;
            return;
        }
        // A woken thread can't tell whether others still sleep, so it takes the lock marked as
        // having waiters; at worst its unlock sets the event needlessly.
        while (state_.exchange(kHeldWithWaiters) != kFree)
            event_.wait();
    }
    owner_.store(self, std::memory_order_relaxed);
    count_ = 1;
}

bool RecursiveLock::tryLock()
{
    const uint32_t self = currentThreadId();
    int32_t expected = kFree;
    if (state_.compare_exchange_strong(expected, kHeld)) {
        owner_.store(self, std::memory_order_relaxed);
        count_ = 1;
        return true;
    }
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++count_;
        return true;
    }
    return false;
}

void RecursiveLock::unlock()
{
    if (owner_.load(std::memory_order_relaxed) != currentThreadId())
        return;
    if (--count_ > 0)
        return;
    // Cleared before the state is released, or it could wipe the next holder's id.
    owner_.store(0, std::memory_order_relaxed);
    if (state_.exchange(kFree) == kHeldWithWaiters)
        event_.set();
}

} // namespace orvan
