/*
 * Runs a procedure on its own thread and lets another thread end it. startThread fills a
 * ThreadState before the thread starts; run publishes it through a thread_local pointer, by which
 * threadStopRequested and threadSleep find the stop flag without a handle. killThread sets the
 * flag, wakes a sleeper, joins and only then deletes the state, so it must not be called from the
 * thread it ends.
 */
#include "platform/Threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace orvan {

struct ThreadState {
    ThreadProcedure procedure = nullptr;
    void* parameter = nullptr;
    int priority = 0;
    int startNice = 0;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
};

namespace {

constexpr int kNicePerStep = 5;
constexpr int kNiceMin = -20;
constexpr int kNiceMax = 19;

thread_local ThreadState* currentThread = nullptr;

void run(ThreadState* state)
{
    currentThread = state;
    if (state->priority != 0) {
        // On Linux each thread has its own nice value.
        const int nice = std::clamp(state->startNice - state->priority * kNicePerStep, kNiceMin, kNiceMax);
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
    }
    state->procedure(state->parameter);
    currentThread = nullptr;
}

} // namespace

ThreadHandle startThread(ThreadProcedure procedure, void* parameter, int priority)
{
    if (!procedure)
        return nullptr;
    auto* state = new (std::nothrow) ThreadState;
    if (!state)
        return nullptr;
    state->procedure = procedure;
    state->parameter = parameter;
    state->priority = priority;
    state->startNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    try {
        state->thread = std::thread(run, state);
    } catch (const std::exception&) {
        delete state;
        return nullptr;
    }
    return state;
}

void killThread(ThreadHandle handle)
{
    if (!handle)
        return;
    {
        // The lock keeps the flag from changing between threadSleep's test of it and its wait;
        // otherwise the notification could be missed and the full time slept.
        std::lock_guard<std::mutex> lock(handle->mutex);
        handle->stop.store(true);
    }
    handle->wake.notify_all();
    if (handle->thread.joinable())
        handle->thread.join();
    delete handle;
}

bool threadStopRequested() { return currentThread && currentThread->stop.load(); }

bool threadSleep(unsigned milliseconds)
{
    ThreadState* state = currentThread;
    if (!state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    // The predicate is tested before waiting and after spurious wake-ups, so only a stop or the
    // elapsed time ends the sleep.
    return !state->wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [state] { return state->stop.load(); });
}

} // namespace orvan
