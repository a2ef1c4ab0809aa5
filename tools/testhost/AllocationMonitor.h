#pragma once

#include <cstdint>

namespace orvan::testhost {

struct AllocationCounts {
    uint64_t allocations = 0; // malloc, calloc, realloc, aligned forms, operator new
    uint64_t frees = 0;       // free and operator delete of a non-null pointer
};

// True when this executable counts heap calls: malloc, calloc, realloc, free, the aligned
// forms and operator new/delete are interposed in the host executable. Sanitizer builds
// (ORVAN_SANITIZED) keep their own allocator, count nothing and answer false.
bool allocationTrackingAvailable();

// Counts the heap calls the calling thread makes while the scope is open. Scopes nest;
// each reports what happened during its own lifetime.
class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    AllocationCounts counts() const;

private:
    AllocationCounts start_;
};

// Excludes the host's own work (its callback recording what the plug-in sends) from the
// counts of an enclosing AllocationScope on this thread.
class AllocationPause {
public:
    AllocationPause();
    ~AllocationPause();
    AllocationPause(const AllocationPause&) = delete;
    AllocationPause& operator=(const AllocationPause&) = delete;
};

} // namespace orvan::testhost
