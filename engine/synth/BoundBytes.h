#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orvan {

// Preset bytes that host parameters are bound to are written by the host's thread through
// relaxed atomics while the audio thread renders; the audio thread reads them the same way
// (which changes no value), taking a section once per use.
inline int8_t boundByte(const int8_t& byte)
{
    return std::atomic_ref<int8_t>(const_cast<int8_t&>(byte)).load(std::memory_order_relaxed);
}

// The same for the 16-bit values among them (the equaliser bands' frequency, gain and width).
inline int16_t boundShort(const int16_t& value)
{
    return std::atomic_ref<int16_t>(const_cast<int16_t&>(value)).load(std::memory_order_relaxed);
}

template <size_t N>
std::array<int8_t, N> boundSection(const int8_t (&bytes)[N])
{
    std::array<int8_t, N> copy;
    for (size_t i = 0; i < N; ++i)
        copy[i] = boundByte(bytes[i]);
    return copy;
}

} // namespace orvan
