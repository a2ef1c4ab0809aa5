/*
 * Blocks a thread until another signals, remembering a signal set early; repeated sets merge into
 * one.
 */
#include "engine/reverb/AutoResetEvent.h"

namespace orvan {

void AutoResetEvent::set()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        signalled_ = true;
    }
    condition_.notify_one();
}

void AutoResetEvent::wait()
{
    std::unique_lock<std::mutex> guard(mutex_);
    condition_.wait(guard, [this] { return signalled_; });
    // Cleared under the lock, so one set() releases one waiter.
    signalled_ = false;
}

} // namespace orvan
