#pragma once

#include "engine/reverb/RecursiveLock.h"

#include <atomic>

namespace orvan {

// A sine oscillator by the two-term recurrence y = 2cos(w) y1 - y2. Rate changes may come
// from another thread: they take the oscillator's lock and mark it dirty; the stepping
// thread restarts the recurrence at the start phase when it next gets the lock, and keeps
// the old recurrence running while it cannot, so it never waits.
class SineLfo {
public:
    SineLfo(double sampleRate, double frequency, double phase);

    void setSampleRate(double rate);
    void setFrequency(double hz);
    double step();
    // Takes up a pending rate change as step() does; a caller that steps the recurrence
    // itself for a block calls this first.
    void refresh();

    double sampleRate() const { return sampleRate_; }
    double frequency() const { return frequency_; }

private:
    friend class ModulatedDelay; // steps its two oscillators side by side

    void recompute();

    double sampleRate_ = 44100.0;
    double frequency_ = 1.0;
    double angle_ = 0.0;
    double phase_ = 0.0;
    double twoCos_ = 2.0;
    double y_ = 0.0, y1_ = 0.0, y2_ = 0.0;
    std::atomic<bool> dirty_{true};
    RecursiveLock lock_;
};

} // namespace orvan
