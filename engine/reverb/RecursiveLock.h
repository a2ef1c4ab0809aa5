#pragma once

#include "engine/reverb/AutoResetEvent.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// An owner-recursive lock over one atomic state word and an auto-reset event. Uncontended
// lock and unlock are a single atomic operation; a waiter sleeps on the event. tryLock never
// waits, which is what the audio thread uses.
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock();
    bool tryLock();
    // Does nothing unless the calling thread owns the lock.
    void unlock();

    bool ownedByCaller() const;
    int32_t recursion() const { return count_; }

    // A non-zero id for the calling thread, unique for the life of the process.
    static uint32_t currentThreadId();

private:
    enum : int32_t { kFree = 0, kHeld = 1, kHeldWithWaiters = -1 };

    std::atomic<int32_t> state_{kFree};
    int32_t count_ = 0; // touched only by the owner
    AutoResetEvent event_;
    std::atomic<uint32_t> owner_{0};
};

} // namespace orvan
