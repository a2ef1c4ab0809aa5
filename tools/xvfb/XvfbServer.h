#pragma once

#include <string>
#include <sys/types.h>

namespace orvan::test {

// Starts its own Xvfb (1280 x 1024, 24 bits, no TCP) and points DISPLAY at it, so tests
// run side by side and need no outer server. Stops it when destroyed.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    static bool installed();
    bool running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

} // namespace orvan::test
