/*
 * Glides each voice's value towards its target with a one-pole filter. parameterChanged turns the
 * glide time into a per-tick coefficient and a settling time, which processValue applies to the
 * voice's record. Until setVoiceCount has made records, values pass through unchanged.
 */
#include "engine/control/ParamSmoother.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>

namespace orvan {

namespace {

std::atomic<int> unnamedSmoothers{1};

} // namespace

ParamSmoother::ParamSmoother(const char* name, float seconds)
{
    if (name) {
        setName(name);
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "MFlt%i", unnamedSmoothers.fetch_add(1, std::memory_order_relaxed));
        setName(text);
    }
    setParameterCount(1);
    // Stored without parameterChanged: the time counts from the next rate change.
    Module::setParameter(0, seconds);
    k_ = 1.0f;
    settle_ = 0.0f;
}

ParamSmoother::~ParamSmoother() { delete[] records_; }

void ParamSmoother::parameterChanged(int32_t index)
{
    if (index != 0)
        return;
    const float ticks = value(0) * controlRate();
    // Written as a negation so that a NaN also lands here, where the full change is made in one
    // tick.
    if (!(ticks > 0.0f)) {
        k_ = 1.0f;
        settle_ = 0.0f;
        return;
    }
    // After the given ticks, (1 - k) to that power is 1/256. Ten ticks give k of about 0.43.
    k_ = 1.0f - std::pow(1.0f / 256.0f, 1.0f / ticks);
    // A very short glide can round k to 1, and the logarithm of zero must not be taken.
    settle_ = k_ < 1.0f ? std::log(1.0f / 256.0f) / std::log(1.0f - k_) : 0.0f;
}

bool ParamSmoother::setSampleRate(float rate)
{
    const bool ok = Module::setSampleRate(rate);
    parameterChanged(0);
    return ok;
}

void ParamSmoother::setControlRate(float ticksPerSecond)
{
    Module::setControlRate(ticksPerSecond);
    parameterChanged(0);
}

bool ParamSmoother::setVoiceCount(int32_t n)
{
    const bool ok = Module::setVoiceCount(n);
    // A new voice count drops all glides. If the allocation fails, the count stays 0 and valid()
    // turns every voice away.
    delete[] records_;
    records_ = nullptr;
    recordCount_ = 0;
    if (n > 0) {
        records_ = new (std::nothrow) Record[n]();
        if (records_)
            recordCount_ = n;
    }
    return ok;
}

void ParamSmoother::reset()
{
    Module::reset();
    for (int32_t v = 0; v < recordCount_; ++v)
        records_[v] = Record{};
}

void ParamSmoother::resetVoice(int32_t voice)
{
    Module::resetVoice(voice);
    if (valid(voice))
        records_[voice].started = false;
}

float ParamSmoother::processValue(float x, int32_t voice, int32_t samples)
{
    if (!valid(voice))
        return x;
    Record& r = records_[voice];
    // A settled voice returns x itself, which hides the small remainder still in current.
    if (r.remaining <= 0.0f && r.target == x) {
        r.started = true;
        return x;
    }
    if (r.target != x) {
        if (!r.started) {
            // A new voice takes its first value at once; the offset keeps it off exact zero.
            r.current = r.target = x != 0.0f ? x + 0.000000000000000001f : x;
            r.remaining = 0.0f;
            r.started = true;
            return x;
        }
        r.remaining = settle_;
        r.target = x;
    }
    // The share of a control tick that these samples cover: at 48000 Hz and 1000 ticks per second,
    // 24 samples make 0.5.
    const float t = sampleRate() > 0.0f ? controlRate() / sampleRate() * static_cast<float>(samples) : 1.0f;
    r.current += t * k_ * (r.target - r.current);
    r.remaining -= t;
    r.started = true;
    return r.current;
}

} // namespace orvan
