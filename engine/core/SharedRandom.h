#pragma once

#include <cstdint>

namespace orvan {

// The process-wide random generator shared by every instance and thread. Its state is one
// atomic word stepped without a lock: a step that races another may repeat a value, which no
// user minds. Users take a 15-bit value or a unit value from the state after a step.
class SharedRandom {
public:
    using TickClock = uint32_t (*)();

    static constexpr uint32_t kMultiplier = 196314165u;
    static constexpr uint32_t kIncrement = 907633515u;

    // Steps the state and returns it.
    static uint32_t next();
    // (state >> 17) & 0x7FFF after a step.
    static int32_t next15();
    // The stepped state scaled into [0, 1); never 1.0 even where state / 2^32 would round up.
    static float nextUnit();
    // The stepped state divided by 4294967295, in [0, 1] (the sources' start-phase spread).
    static float nextInclusive();

    // Seeds from the tick clock: t (read again when 0), state = t ^ (t << 16).
    static void seed();

    // Test seams: pin the state, or replace the tick clock (nullptr restores the system one).
    static void setState(uint32_t state);
    static uint32_t state();
    static void setClock(TickClock clock);

    static uint32_t systemTickCount();
};

} // namespace orvan
