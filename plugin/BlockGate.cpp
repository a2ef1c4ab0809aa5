#include "plugin/BlockGate.h"

#include <thread>

namespace orvan {

// blockRunning is set before inside is read, and inside is raised before blockRunning is
// read (both sequentially consistent), so of a starting block and an entering thread at
// least one sees the other.
bool BlockGate::tryBegin()
{
    blockRunning_.store(true);
    if (inside_.load() > 0) {
        blockRunning_.store(false);
        acknowledged_.store(true);
        return false;
    }
    acknowledged_.store(false);
    return true;
}

void BlockGate::endBlock()
{
    blockRunning_.store(false);
    if (inside_.load() > 0)
        acknowledged_.store(true);
}

void BlockGate::enter()
{
    inside_.fetch_add(1);
    // The audio thread finishes a running block without waiting for anything, so this
    // wait always ends.
    while (blockRunning_.load())
        std::this_thread::yield();
    acknowledged_.store(true);
}

void BlockGate::leave() { inside_.fetch_sub(1); }

} // namespace orvan
