#pragma once

namespace orvan {

// Background threads with a cooperative stop: killThread asks the body to stop, wakes it
// from threadSleep, waits until it has returned and frees the handle. Bodies check
// threadStopRequested between their steps. Every handle goes to killThread exactly once,
// also after its body has returned.

using ThreadProcedure = void (*)(void* parameter);
struct ThreadState;
using ThreadHandle = ThreadState*;

constexpr int threadPriorityLowest = -2;

// priority: steps relative to the caller, each step 5 nice levels; 0 keeps the caller's.
// Raising the priority needs privileges and is skipped where they are missing.
ThreadHandle startThread(ThreadProcedure procedure, void* parameter, int priority);
void killThread(ThreadHandle handle);

// For the body of a thread from startThread; false on any other thread.
bool threadStopRequested();
// Sleeps up to the given time; returns false at once when a stop is requested.
bool threadSleep(unsigned milliseconds);

} // namespace orvan
