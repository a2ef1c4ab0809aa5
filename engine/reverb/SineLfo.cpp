/*
 * Produces a sine sample by sample, calling the trigonometric functions only when the recurrence
 * restarts. The setters store a value and raise the dirty flag under the lock. Each step first
 * lets refresh() try that lock; if it fails, the flag stays up for a later step.
 */
#include "engine/reverb/SineLfo.h"

#include "engine/reverb/RecursiveLockGuard.h"

#include <cmath>
#include <numbers>

namespace orvan {

SineLfo::SineLfo(double sampleRate, double frequency, double phase)
{
    if (sampleRate > 1.0)
        sampleRate_ = sampleRate;
    if (frequency > 0.0)
        frequency_ = frequency;
    phase_ = phase;
    recompute();
}

void SineLfo::setSampleRate(double rate)
{
    // Negated so that NaN is turned away too.
    if (!(rate > 1.0))
        return;
    RecursiveLockGuard guard(lock_);
    sampleRate_ = rate;
    dirty_.store(true, std::memory_order_release);
}

void SineLfo::setFrequency(double hz)
{
    if (!(hz > 0.0))
        return;
    RecursiveLockGuard guard(lock_);
    frequency_ = hz;
    dirty_.store(true, std::memory_order_release);
}

void SineLfo::recompute()
{
    RecursiveLockGuard guard(lock_);
    dirty_.store(false, std::memory_order_relaxed);
    angle_ = frequency_ / sampleRate_ * (2.0 * std::numbers::pi);
    twoCos_ = 2.0 * std::cos(angle_);
    // Seeds one and two steps before the start, so the first step() returns sin(phase_).
    y1_ = std::sin(phase_ - angle_);
    y2_ = std::sin(phase_ - 2.0 * angle_);
}

void SineLfo::refresh()
{
    if (dirty_.load(std::memory_order_acquire)) {
        RecursiveLockGuard guard(lock_, RecursiveLockGuard::TryOnly{});
        if (guard.owns())
            recompute();
    }
}

double SineLfo::step()
{
    refresh();
    y_ = twoCos_ * y1_ - y2_;
    y2_ = y1_;
    y1_ = y_;
    return y_;
}

} // namespace orvan
