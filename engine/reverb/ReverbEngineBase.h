/*
 * Defines the abstract interface through which callers configure, run and query a reverb engine
 * without knowing its concrete class. createReverbEngine() constructs an engine, drops it if
 * isValid() is false, and then passes on the sample rate, quality and block size. The base keeps
 * no parameter values of its own, so setters and getters agree only as far as the concrete engine
 * makes them; the one thing it holds is the lock.
 */
#pragma once

#include "engine/reverb/RecursiveLock.h"

#include <cstdint>

namespace orvan {

// The reverb engine's interface. Every engine owns a recursive lock: operations that
// rebuild its structure wait for it; processing only tries it and skips the block while
// another thread holds it.
class ReverbEngineBase {
public:
    ReverbEngineBase() = default;
    ReverbEngineBase(const ReverbEngineBase&) = delete;
    ReverbEngineBase& operator=(const ReverbEngineBase&) = delete;
    // The factory hands engines out as unique_ptr<ReverbEngineBase>, so deletion goes through this
    // type and needs a virtual destructor.
    virtual ~ReverbEngineBase() = default;

    virtual void process(float** input, float** output, int32_t frames, bool replace) = 0;
    virtual void writeSilence(float** input, float** output, int32_t frames) = 0;
    virtual void setDecay(float seconds) = 0;
    virtual void setDry(float gain) = 0;
    virtual void setWet(float gain) = 0;
    virtual void setRoomType(int32_t type) = 0;
    // Has an empty body instead of being pure, so a concrete engine may leave it out.
    virtual void reserved(float, float, float, float, float) {}
    virtual void setDamping(float hz) = 0;
    virtual void setSize(float x) = 0;
    virtual void resetEarlyDirect(float ignored) = 0;
    virtual void setEarlyDiffusion(float x) = 0;
    virtual void resetEarlyLevel(float ignored) = 0;
    virtual void resetDensity(float ignored) = 0;
    virtual void setLateDelay(float ignored, float ms) = 0;
    virtual void setPreDelay(float ms) = 0;
    virtual void setSpread(float x) = 0;
    virtual void setModulation(float x) = 0;
    virtual void setCuts(float lowHz, float highHz) = 0;
    virtual void getCuts(float& lowHz, float& highHz) const = 0;
    virtual void setCutSwitches(bool lowOn, bool highOn) = 0;
    virtual void getCutSwitches(bool& lowOn, bool& highOn) const = 0;
    virtual void setQuality(int32_t flag) = 0;
    virtual void setSampleRate(float hz) = 0;
    virtual void setBlockSize(int32_t frames) = 0;
    virtual float getSampleRate() const = 0;
    virtual int32_t getBlockSize() const = 0;
    virtual int32_t getQuality() const = 0;
    virtual void clear() = 0;
    virtual int32_t reservedQuery() const { return 0; }
    virtual float getDecay() const = 0;
    virtual float getDamping() const = 0;
    virtual float getDry() const = 0;
    virtual float getWet() const = 0;
    virtual int32_t getRoomType() const = 0;
    virtual float getSize() const = 0;
    virtual float getPreDelay() const = 0;
    virtual float getModulation() const = 0;
    virtual bool isValid() const = 0;

    RecursiveLock& lock() { return lock_; }

protected:
    // Mutable so that const getters in a concrete engine can take it too.
    mutable RecursiveLock lock_;
};

} // namespace orvan
