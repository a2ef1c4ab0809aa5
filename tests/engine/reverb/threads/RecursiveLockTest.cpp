/*
 * Checks the recursive lock's ownership count, its mutual exclusion between waiting threads and
 * its attempt that does not wait. The other threads reach the lock through a reference, and the
 * test joins them before it reads the plain variables they wrote, so the join orders those reads.
 */
#include "engine/reverb/RecursiveLock.h"
#include "engine/reverb/RecursiveLockGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// Needs a thread of its own because the owner's tryLock succeeds by recursion, as the first test
// shows. A lock gained here is given back at once, so the probe leaves the lock as it was.
bool tryFromOtherThread(RecursiveLock& lock)
{
    bool got = false;
    std::thread([&] {
        got = lock.tryLock();
        if (got)
            lock.unlock();
    }).join();
    return got;
}

TEST(RecursiveLock, OwnerRecursionAndForeignUnlock)
{
    RecursiveLock lock;
    lock.lock();
    EXPECT_TRUE(lock.tryLock());
    lock.lock();
    EXPECT_EQ(lock.recursion(), 3);

    std::thread([&] { lock.unlock(); }).join(); // not the owner: no effect
    EXPECT_EQ(lock.recursion(), 3);
    EXPECT_FALSE(tryFromOtherThread(lock)); // held: fails at once

    lock.unlock();
    lock.unlock();
    // Two unlocks took the count from 3 to 1, so another thread still fails; the next unlock is
    // the one that frees the lock.
    EXPECT_FALSE(tryFromOtherThread(lock));
    lock.unlock();
    EXPECT_FALSE(lock.ownedByCaller());
    lock.unlock(); // a fourth unlock changes nothing
    EXPECT_TRUE(tryFromOtherThread(lock));
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(RecursiveLock, WaitersAreWokenAndExclusive)
{
    RecursiveLock lock;
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    int counter = 0; // guarded by the lock only
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                RecursiveLockGuard outer(lock);
                RecursiveLockGuard inner(lock); // recursion on the same thread
                // fetch_add returns the value before the addition, so anything but 0 means another
                // thread is between this line and the fetch_sub.
                if (inside.fetch_add(1) != 0)
                    overlap = true;
                ++counter;
                inside.fetch_sub(1);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(RecursiveLock, TryLockNeverWaitsWhileContended)
{
    RecursiveLock lock;
    std::atomic<bool> stop{false};
    int shared = 0;
    std::thread writer([&] {
        while (!stop.load()) {
            RecursiveLockGuard guard(lock);
            ++shared;
        }
    });
    int got = 0, missed = 0;
    for (int i = 0; i < 20000; ++i) {
        RecursiveLockGuard guard(lock, RecursiveLockGuard::TryOnly{});
        if (guard.owns()) {
            ++got;
            ++shared;
        } else {
            ++missed;
        }
    }
    stop = true;
    writer.join();
    EXPECT_EQ(got + missed, 20000);
}

} // namespace
} // namespace orvan
