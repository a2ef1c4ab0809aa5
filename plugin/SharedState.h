#pragma once

#include <climits>
#include <cstdint>
#include <mutex>

namespace orvan {

// State that every instance of the process shares. Hosts may create and close instances on
// several threads at once: creation, destruction and chunk reads (which use the shared
// catalogs) hold the mutex; the audio thread never takes it.
struct SharedState {
    std::recursive_mutex mutex;
    static constexpr int32_t kPathCapacity = PATH_MAX;

    int32_t instanceCount = 0;
    char contentPath[kPathCapacity] = {}; // empty when unknown
    int32_t contentListBuilds = 0;        // times the skin and expansion lists were built
    bool contentListsBuilt = false;
};

SharedState& sharedState();

} // namespace orvan
