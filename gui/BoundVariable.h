#pragma once

#include <atomic>

namespace orvan {

// Bound variables are often bytes another thread uses too (the automated parameters, the preset
// record the audio thread renders from): the kit reads and writes them as relaxed atomics.
template <typename T>
T loadBound(const void* variable)
{
    return std::atomic_ref<T>(*static_cast<T*>(const_cast<void*>(variable))).load(std::memory_order_relaxed);
}

template <typename T>
void storeBound(void* variable, T value)
{
    std::atomic_ref<T>(*static_cast<T*>(variable)).store(value, std::memory_order_relaxed);
}

} // namespace orvan
