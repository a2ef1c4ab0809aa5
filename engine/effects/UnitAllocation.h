#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace orvan {

// Effect units build their heap parts through here: the allocation never throws, and a null
// result leaves the unit inactive. Tests set failUnitAllocations to make the next n
// allocations fail, which reaches those paths without exhausting memory.
inline std::atomic<int32_t> failUnitAllocations{0};

template <typename T, typename... Args>
T* newUnitPart(Args&&... args)
{
    for (int32_t n = failUnitAllocations.load(std::memory_order_relaxed); n > 0;)
        if (failUnitAllocations.compare_exchange_weak(n, n - 1, std::memory_order_relaxed))
            return nullptr;
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

} // namespace orvan
