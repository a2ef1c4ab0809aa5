/*
 * Checks that a started thread can be asked to stop, is waited for, and runs at the priority it
 * was given. The bodies report through a Worker of atomics on the test's stack, so killThread must
 * not return before the body has ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/Threads.h"

using namespace orvan;

namespace {

struct Worker {
    std::atomic<int> steps{0};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> finished{false};
    std::atomic<int> nice{0};
};

// Works in steps and checks the stop request between them, like the content search.
void steppingBody(void* parameter)
{
    auto* worker = static_cast<Worker*>(parameter);
    // On Linux the nice value belongs to a thread, so it is read by thread id from inside the
    // body.
    worker->nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    while (!threadStopRequested())
        ++worker->steps;
    worker->sawStop = true;
    worker->finished = true;
}

// Waits a long time between steps; the stop must wake it.
void sleepingBody(void* parameter)
{
    auto* worker = static_cast<Worker*>(parameter);
    while (threadSleep(60'000))
        ++worker->steps;
    // The sleep loop ends when threadSleep returns false; this records that a stop request was the
    // reason.
    worker->sawStop = threadStopRequested();
    worker->finished = true;
}

void shortBody(void* parameter) { static_cast<Worker*>(parameter)->finished = true; }

TEST(Threads, KillAsksTheBodyToStopAndWaitsForIt)
{
    for (ThreadProcedure body : {steppingBody, sleepingBody}) {
        Worker worker;
        ThreadHandle handle = startThread(body, &worker, 0);
        ASSERT_NE(handle, nullptr);
        killThread(handle);
        EXPECT_TRUE(worker.finished);
        EXPECT_TRUE(worker.sawStop);
    }
}

TEST(Threads, AFinishedBodyIsStillJoinedByKill)
{
    Worker worker;
    ThreadHandle handle = startThread(shortBody, &worker, 0);
    ASSERT_NE(handle, nullptr);
    killThread(handle);
    EXPECT_TRUE(worker.finished);
    killThread(nullptr);
    EXPECT_EQ(startThread(nullptr, nullptr, 0), nullptr);
    EXPECT_FALSE(threadStopRequested()); // not a started thread
}

TEST(Threads, LowestPriorityRaisesTheNiceValue)
{
    const int callerNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    Worker worker;
    ThreadHandle handle = startThread(steppingBody, &worker, threadPriorityLowest);
    ASSERT_NE(handle, nullptr);
    // Waits for the first step, by which time the body has stored its nice value.
    while (worker.steps.load() == 0) {
    }
    killThread(handle);
    // Nice values end at 19, so a caller at 0 expects 10 and a caller at 15 expects 19, not 25.
    EXPECT_EQ(worker.nice.load(), std::min(callerNice + 10, 19));
    // The caller keeps its own priority.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), callerNice);
}

} // namespace
