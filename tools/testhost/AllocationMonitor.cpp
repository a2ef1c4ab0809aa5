/*
 * Interposes the C allocation functions and the global operator new and delete with versions that
 * count calls and then forward to glibc. Counting happens on a thread only while it has at least
 * one live AllocationScope and no live AllocationPause. The totals are thread-local, so they need
 * no locks, and a scope sees nothing of what other threads do. With ORVAN_SANITIZED defined the
 * replacements are left out and the totals stay at zero, so check allocationTrackingAvailable()
 * before relying on counts.
 */
#include "tools/testhost/AllocationMonitor.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace orvan::testhost {
namespace {

// Static TLS of the executable: touching it never allocates.
#define ORVAN_TLS thread_local __attribute__((tls_model("initial-exec")))
// Depths rather than flags, so scopes and pauses can nest. Each object must be destroyed on the
// thread that created it, or two threads' depths go wrong.
ORVAN_TLS int tlScopes = 0;
ORVAN_TLS int tlPauses = 0;
// Running totals that are never reset; a scope measures by difference.
ORVAN_TLS uint64_t tlAllocations = 0;
ORVAN_TLS uint64_t tlFrees = 0;

} // namespace

// Nested scopes work from their own snapshots: if the outer starts at 10 allocations, the inner at
// 12 and the total reaches 15, they report 5 and 3.
AllocationScope::AllocationScope() : start_{tlAllocations, tlFrees} { ++tlScopes; }
AllocationScope::~AllocationScope() { --tlScopes; }
AllocationCounts AllocationScope::counts() const { return {tlAllocations - start_.allocations, tlFrees - start_.frees}; }

AllocationPause::AllocationPause() { ++tlPauses; }
AllocationPause::~AllocationPause() { --tlPauses; }

#ifdef ORVAN_SANITIZED
bool allocationTrackingAvailable() { return false; }
#else
bool allocationTrackingAvailable() { return true; }

namespace {
// Runs before the request is forwarded, so an allocation that then fails still counts.
inline void countAllocation()
{
    if (tlScopes > 0 && tlPauses == 0)
        ++tlAllocations;
}
// Freeing null is a no-op and is not counted. A block allocated before the scope began does count
// when freed inside it.
inline void countFree(void* p)
{
    if (p && tlScopes > 0 && tlPauses == 0)
        ++tlFrees;
}
} // namespace
#endif

} // namespace orvan::testhost

#ifndef ORVAN_SANITIZED
// glibc's own entry points: forwarding to them needs no symbol lookup, which would allocate.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

#define ORVAN_EXPORT __attribute__((visibility("default")))

using orvan::testhost::countAllocation;
using orvan::testhost::countFree;

extern "C" {
ORVAN_EXPORT void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}
ORVAN_EXPORT void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}
ORVAN_EXPORT void* realloc(void* p, size_t size)
{
    // A resize counts as one allocation and no free, even if the block moves, so the two totals
    // need not balance.
    countAllocation();
    return __libc_realloc(p, size);
}
ORVAN_EXPORT void free(void* p)
{
    countFree(p);
    __libc_free(p);
}
ORVAN_EXPORT void* memalign(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}
ORVAN_EXPORT void* aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}
ORVAN_EXPORT int posix_memalign(void** out, size_t alignment, size_t size)
{
    // A power of two shares no bits with the number below it: 16 & 15 is 0, while 24 & 23 is 16
    // and is rejected. Rejected calls are not counted and leave *out untouched.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace {
void* newOrThrow(size_t size)
{
    countAllocation();
    // operator new must return a non-null pointer even for zero bytes, and null here means
    // failure.
    if (size == 0)
        size = 1;
    // Calling malloc instead would enter the replacement above and count the request twice.
    void* p = __libc_malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* newAlignedOrThrow(size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (size == 0)
        size = 1;
    void* p = __libc_memalign(static_cast<size_t>(alignment), size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
// glibc releases plain and aligned blocks through the same call, so the delete overloads can
// ignore their size and alignment arguments.
void deleteAny(void* p)
{
    countFree(p);
    __libc_free(p);
}
} // namespace

ORVAN_EXPORT void* operator new(size_t size) { return newOrThrow(size); }
ORVAN_EXPORT void* operator new[](size_t size) { return newOrThrow(size); }
ORVAN_EXPORT void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Cannot go through newOrThrow: failure must come back as null, and an exception leaving a
    // noexcept function would terminate the program.
    countAllocation();
    return __libc_malloc(size ? size : 1);
}
ORVAN_EXPORT void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc(size ? size : 1);
}
ORVAN_EXPORT void* operator new(size_t size, std::align_val_t a) { return newAlignedOrThrow(size, a); }
ORVAN_EXPORT void* operator new[](size_t size, std::align_val_t a) { return newAlignedOrThrow(size, a); }
ORVAN_EXPORT void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_memalign(static_cast<size_t>(a), size ? size : 1);
}
ORVAN_EXPORT void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_memalign(static_cast<size_t>(a), size ? size : 1);
}
ORVAN_EXPORT void operator delete(void* p) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete[](void* p) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete(void* p, size_t) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete[](void* p, size_t) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete(void* p, std::align_val_t) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete(void* p, size_t, std::align_val_t) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete[](void* p, size_t, std::align_val_t) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteAny(p); }
ORVAN_EXPORT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteAny(p); }
#endif
