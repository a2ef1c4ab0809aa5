/* A clock that advances 100 us per call, for LD_PRELOAD: it makes the shared generator's
   clock seed, and so the built-in sound's render, the same on every run. */
#define _GNU_SOURCE
#include <time.h>

static unsigned long long calls;

int clock_gettime(clockid_t id, struct timespec* t)
{
    (void)id;
    unsigned long long us = 1000000000ull + 100ull * ++calls;
    t->tv_sec = (time_t)(us / 1000000ull);
    t->tv_nsec = (long)((us % 1000000ull) * 1000ull);
    return 0;
}
