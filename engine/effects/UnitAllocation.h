#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace orvan {

// Effect units build their heap parts through here: the allocation never throws, and a null
// result leaves the unit inactive. Tests reach those paths without exhausting memory by
// setting failingUnitAllocations: bit i set makes the i-th next allocation fail.
inline std::atomic<uint32_t> failingUnitAllocations{0};

template <typename T, typename... Args>
T* newUnitPart(Args&&... args)
{
    uint32_t mask = failingUnitAllocations.load(std::memory_order_relaxed);
    while (mask != 0 && !failingUnitAllocations.compare_exchange_weak(mask, mask >> 1, std::memory_order_relaxed)) {
    }
    if (mask & 1u)
        return nullptr;
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

} // namespace orvan
