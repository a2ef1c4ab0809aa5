#pragma once

#include <condition_variable>
#include <mutex>

namespace orvan {

// A binary event that releases one waiter per signal and then resets itself. A signal that
// arrives while nobody waits is kept for the next waiter, so no wake-up is lost.
class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void set();
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool signalled_ = false;
};

} // namespace orvan
