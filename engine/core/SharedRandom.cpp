/*
 * Steps one linear congruential state, scales it into integers or floats, and seeds it from a
 * replaceable millisecond clock; relaxed ordering is enough because the state publishes no other
 * data.
 */
#include "engine/core/SharedRandom.h"

#include <atomic>
#include <ctime>

namespace orvan {

namespace {

std::atomic<uint32_t> randomState{0x12345678u};
std::atomic<SharedRandom::TickClock> tickClock{&SharedRandom::systemTickCount};

} // namespace

uint32_t SharedRandom::systemTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Summed in 64 bits, then cut to 32, so the count wraps after about 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

uint32_t SharedRandom::next()
{
    const uint32_t s = randomState.load(std::memory_order_relaxed) * kMultiplier + kIncrement;
    randomState.store(s, std::memory_order_relaxed);
    return s;
}

// Uses high bits, as the low bits of a generator modulo 2^32 repeat in short cycles.
int32_t SharedRandom::next15() { return static_cast<int32_t>((next() >> 17) & 0x7FFFu); }

float SharedRandom::nextUnit()
{
    // The top 24 bits are all a float keeps; taking them exactly keeps the value below 1.
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

float SharedRandom::nextInclusive()
{
    // Divides in double because a float would round the divisor up to 2^32.
    return static_cast<float>(static_cast<double>(next()) / 4294967295.0);
}

void SharedRandom::seed()
{
    const TickClock clock = tickClock.load(std::memory_order_relaxed);
    uint32_t t = clock();
    if (t == 0)
        t = clock();
    // Copies the low half into the high bits: t = 5 gives 0x50005.
    randomState.store(t ^ (t << 16), std::memory_order_relaxed);
}

void SharedRandom::setState(uint32_t state) { randomState.store(state, std::memory_order_relaxed); }
uint32_t SharedRandom::state() { return randomState.load(std::memory_order_relaxed); }

void SharedRandom::setClock(TickClock clock)
{
    tickClock.store(clock ? clock : &SharedRandom::systemTickCount, std::memory_order_relaxed);
}

} // namespace orvan
