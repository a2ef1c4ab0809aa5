/*
 * Settles once, at load, whether the eight-lane kernels may run, and combines that fixed answer
 * with a switch that can be changed at run time.
 */
#include "engine/core/CpuLanes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace orvan {

namespace {

bool cpuHasAvx2()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init(); // this runs from a static initializer, perhaps before the runtime's own
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool environmentAllows()
{
    const char* lanes = std::getenv("ORVAN_LANES");
    // Only the exact text sse2 turns the wide lanes off; an unset variable leaves them on.
    return !lanes || std::strcmp(lanes, "sse2") != 0;
}

const bool available = cpuHasAvx2() && environmentAllows();
std::atomic<bool> allowed{true};

} // namespace

bool avx2LanesEnabled() { return available && allowed.load(std::memory_order_relaxed); }

void setAvx2LanesAllowed(bool allow) { allowed.store(allow, std::memory_order_relaxed); }

} // namespace orvan
