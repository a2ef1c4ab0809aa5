#pragma once

#include <atomic>
#include <cstdint>

namespace orvan {

// Keeps parameter writes off the preset record while a chunk is read or written. Writers
// (any thread, the audio thread included) never wait: while the gate is closed they are
// turned away. The closing thread waits until no writer is inside.
class ParameterGate {
public:
    // A writer raises the count before it reads closed, the closer sets closed before it
    // reads the count (both sequentially consistent), so one of them sees the other.
    bool tryEnter()
    {
        writers_.fetch_add(1);
        if (closed_.load()) {
            writers_.fetch_sub(1);
            return false;
        }
        return true;
    }
    void leave() { writers_.fetch_sub(1); }

    // One thread at a time (the chunk operations are serialised), always in pairs.
    void close();
    void open() { closed_.store(false); }

private:
    std::atomic<int32_t> writers_{0};
    std::atomic<bool> closed_{false};
};

} // namespace orvan
