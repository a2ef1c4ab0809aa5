/*
 * Translates numbered parameters into calls on a reverb engine. setParameter and getParameter
 * index two tables of functions, whose entries must stand in the order of the adapter's parameter
 * numbers. Values are read back from the engine, not from copies kept here. create hands out an
 * adapter only once its engine exists, so the other methods use engine_ without a test.
 */
#include "engine/reverb/ReverbAdapter.h"

#include "engine/reverb/ReverbEngineFactory.h"
#include "engine/reverb/ReverbRoomTypes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace orvan {

namespace {

using Setter = void (*)(ReverbEngineBase&, float);
using Getter = float (*)(const ReverbEngineBase&);

// Halves go up: 0.5 gives 1 and 1.5 gives 2. Values past either end fall into 0 or 2.
int32_t roomTypeOf(float value) { return value < 0.5f ? 0 : value < 1.5f ? 1 : 2; }

// Re-sends the decay, lowered to the room type's longest.
void limitDecay(ReverbEngineBase& e)
{
    // The clamp keeps the table index in range whatever type the engine reports. Nothing here
    // remembers the higher decay, so a later change to a room type with a longer limit does not
    // bring it back.
    const float limit = kReverbRoomDefaults[std::clamp(e.getRoomType(), 0, kReverbRoomTypes - 1)].decayLimit;
    e.setDecay(std::min(e.getDecay(), limit));
}

// Each cut keeps the other's switch as it is.
void setLowCut(ReverbEngineBase& e, float hz)
{
    // The engine takes both cuts in one call, so the other one is read first and passed back.
    // Below 20 Hz the cut is switched off although its frequency is still sent: 77 Hz is on, 10 Hz
    // is off.
    float low, high;
    bool lowOn, highOn;
    e.getCuts(low, high);
    e.getCutSwitches(lowOn, highOn);
    e.setCuts(hz, high);
    e.setCutSwitches(hz >= 20.0f, highOn);
}

void setHighCut(ReverbEngineBase& e, float hz)
{
    float low, high;
    bool lowOn, highOn;
    e.getCuts(low, high);
    e.getCutSwitches(lowOn, highOn);
    e.setCuts(low, hz);
    // The module's top value maps to 20000 Hz, which is above this bound and so turns the cut off.
    e.setCutSwitches(lowOn, hz <= 19999.0f);
}

float lowCutOf(const ReverbEngineBase& e)
{
    float low, high;
    bool lowOn, highOn;
    e.getCuts(low, high);
    e.getCutSwitches(lowOn, highOn);
    // A cut that is off reads as 20 Hz whatever was sent: after 10 Hz this gives 20.
    return lowOn ? low : 20.0f;
}

float highCutOf(const ReverbEngineBase& e)
{
    float low, high;
    bool lowOn, highOn;
    e.getCuts(low, high);
    e.getCutSwitches(lowOn, highOn);
    return highOn ? high : 20000.0f;
}

constexpr Setter kSetters[ReverbAdapter::kParameterCount] = {
    [](ReverbEngineBase& e, float v) { e.setDry(v); },
    [](ReverbEngineBase& e, float v) { e.setWet(v); },
    [](ReverbEngineBase& e, float v) {
        // limitDecay reads the decay back from the engine, so it must be set first.
        e.setDecay(v);
        limitDecay(e);
    },
    [](ReverbEngineBase& e, float v) { e.setPreDelay(v); },
    [](ReverbEngineBase& e, float v) { e.setDamping(v); },
    [](ReverbEngineBase& e, float v) {
        // 2..43 becomes 0..1, is raised to the power 2/3 and scaled to 0..0.7: 22.5 gives 0.5,
        // then 0.63, then 0.44. The clamp keeps the base of the power from going negative. The
        // getter inverts this with the power 1.5.
        const float s = std::clamp(v, 2.0f, 43.0f);
        e.setSize(std::pow((s - 2.0f) * 0.024390243f, 0.6666666865348816f) * 0.7f);
    },
    [](ReverbEngineBase& e, float v) { e.setModulation(v); },
    setLowCut,
    setHighCut,
    [](ReverbEngineBase& e, float v) {
        // The new type goes in first, because limitDecay looks up the limit by the engine's
        // current type.
        e.setRoomType(roomTypeOf(v));
        limitDecay(e);
    },
    [](ReverbEngineBase& e, float v) { e.setQuality(v > 0.5f ? 0 : 1); },
};

constexpr Getter kGetters[ReverbAdapter::kParameterCount] = {
    [](const ReverbEngineBase& e) { return e.getDry(); },
    [](const ReverbEngineBase& e) { return e.getWet(); },
    [](const ReverbEngineBase& e) { return e.getDecay(); },
    [](const ReverbEngineBase& e) { return e.getPreDelay(); },
    [](const ReverbEngineBase& e) { return e.getDamping(); },
    [](const ReverbEngineBase& e) { return std::pow(e.getSize() * 1.4285714f, 1.5f) * 41.0f + 2.0f; },
    [](const ReverbEngineBase& e) { return e.getModulation(); },
    lowCutOf,
    highCutOf,
    [](const ReverbEngineBase& e) { return static_cast<float>(e.getRoomType()); },
    [](const ReverbEngineBase& e) { return e.getQuality() > 0 ? 1.0f : 0.0f; },
};

} // namespace

std::unique_ptr<ReverbAdapter> ReverbAdapter::create(float sampleRate, int32_t blockSize)
{
    std::unique_ptr<ReverbAdapter> adapter(new (std::nothrow) ReverbAdapter());
    if (!adapter)
        return nullptr;
    // On failure the unique_ptr frees the half-built adapter, and the caller sees the same null as
    // for a failed allocation.
    if (!createReverbEngine(adapter->engine_, sampleRate, blockSize, 1, static_cast<int32_t>(ReverbEngineKind::Full)))
        return nullptr;
    return adapter;
}

void ReverbAdapter::resume() { engine_->clear(); }
void ReverbAdapter::suspend() { engine_->clear(); }
void ReverbAdapter::setSampleRate(float rate) { engine_->setSampleRate(rate); }
void ReverbAdapter::setBlockSize(int32_t frames) { engine_->setBlockSize(frames); }
float ReverbAdapter::getSampleRate() const { return engine_->getSampleRate(); }
int32_t ReverbAdapter::getBlockSize() const { return engine_->getBlockSize(); }

void ReverbAdapter::process(float** inputs, float** outputs, int32_t frames)
{
    engine_->process(inputs, outputs, frames, false);
}

void ReverbAdapter::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    engine_->process(inputs, outputs, frames, true);
}

void ReverbAdapter::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < kParameterCount)
        kSetters[index](*engine_, value);
}

float ReverbAdapter::getParameter(int32_t index) const
{
    return index >= 0 && index < kParameterCount ? kGetters[index](*engine_) : 0.0f;
}

} // namespace orvan
