#pragma once

#include "engine/reverb/RecursiveLock.h"

namespace orvan {

// Holds a RecursiveLock for a scope, either waiting for it or only trying it.
class RecursiveLockGuard {
public:
    struct TryOnly {};

    explicit RecursiveLockGuard(RecursiveLock& lock) : lock_(lock), owns_(true) { lock_.lock(); }
    RecursiveLockGuard(RecursiveLock& lock, TryOnly) : lock_(lock), owns_(lock.tryLock()) {}
    ~RecursiveLockGuard()
    {
        if (owns_)
            lock_.unlock();
    }
    RecursiveLockGuard(const RecursiveLockGuard&) = delete;
    RecursiveLockGuard& operator=(const RecursiveLockGuard&) = delete;

    bool owns() const { return owns_; }

private:
    RecursiveLock& lock_;
    bool owns_;
};

} // namespace orvan
