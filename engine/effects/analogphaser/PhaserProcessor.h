/*
 * Declares an abstract interface that holds no state and no code of its own. Every member but the
 * defaulted virtual destructor is pure, so a concrete phaser must supply them all, and it can be
 * deleted through this type.
 */
#pragma once

#include <cstdint>

namespace orvan {

// A phaser reached through numbered parameters in physical units.
class PhaserProcessor {
public:
    virtual ~PhaserProcessor() = default;

    virtual void resume() = 0;
    virtual void suspend() = 0;
    virtual void reset() = 0;
    virtual void setSampleRate(float rate) = 0;
    virtual void setBlockSize(int32_t frames) = 0;
    virtual float getSampleRate() const = 0;
    virtual int32_t getBlockSize() const = 0;
    virtual void process(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void setParameter(int32_t index, float value) = 0;
    virtual float getParameter(int32_t index) const = 0;
};

} // namespace orvan
