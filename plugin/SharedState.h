#pragma once

#include <cstdint>

namespace orvan {

// State that every instance of the process shares. Hosts create and close instances on
// their main thread one at a time, so none of it is locked.
struct SharedState {
    static constexpr int32_t kPathCapacity = 260;

    int32_t instanceCount = 0;
    char contentPath[kPathCapacity] = {}; // empty when unknown
    int32_t contentListBuilds = 0;        // times the skin and expansion lists were built
    bool contentListsBuilt = false;
};

SharedState& sharedState();

} // namespace orvan
