/*
 * Builds a tree of reference-counted nodes and passes configuration, note and processing calls
 * down it. The base versions do no audio work: process hands the same buffers to the children, and
 * derived nodes override what they need. Values that are both forwarded and stored, such as sample
 * rate and tempo, reach the children first, so during the call a child still sees its parent's old
 * value. setParameterCount has to come before setVoiceCount, because the per-voice arrays take
 * their length from it.
 */
#include "plugin/model/Module.h"

#include "engine/core/SemitoneRatio.h"

#include <cmath>
#include <cstring>

namespace orvan {

ModuleChildList::~ModuleChildList() { clear(); }

void ModuleChildList::clear()
{
    // The nodes outlive this loop because each step still reads node->next; the chain is deleted
    // afterwards.
    for (ListNode<Module>* node = head_.next; node; node = node->next) {
        Module* child = node->item;
        node->item = nullptr;
        if (child)
            Module::release(child);
    }
    head_.deleteChain();
}

// a4_ is declared before noteZeroFrequency_, so it already holds 440 when note 0 is derived from
// it, 69 semitones below.
Module::Module()
    : noteZeroFrequency_(a4_ * std::pow(semitoneRatio, -69.0f))
{
    setMix(1.0f);
}

Module::~Module()
{
    children_.clear();
    freeVoiceValues();
    delete[] values_;
    delete[] changed_;
    delete[] name_;
}

void Module::release(Module* module)
{
    if (--module->references_ <= 0)
        delete module;
}

void Module::appendChild(Module* child)
{
    child->parent_ = this;
    child->retain();
    children_.append(child);
}

// A new module starts with one reference; appending makes it two and the release brings it back to
// one, which leaves the tree as sole owner.
void Module::adoptChild(Module* child)
{
    appendChild(child);
    release(child);
}

void Module::setName(const char* text)
{
    delete[] name_;
    name_ = nullptr;
    if (!text)
        return;
    const size_t length = std::strlen(text);
    name_ = new char[length + 1];
    std::memcpy(name_, text, length + 1);
}

bool Module::activate()
{
    bool ok = true;
    // The child's call stands before "&& ok", so one failure does not keep later children from
    // being activated.
    forEachChild([&](Module& child) { ok = child.activate() && ok; });
    return ok;
}

void Module::deactivate() { forEachChild([](Module& child) { child.deactivate(); }); }
void Module::reset() { forEachChild([](Module& child) { child.reset(); }); }

void Module::freeVoiceValues()
{
    if (!voiceValues_)
        return;
    for (int32_t v = 0; v < voiceCount_; ++v)
        delete[] voiceValues_[v];
    delete[] voiceValues_;
    voiceValues_ = nullptr;
}

bool Module::setVoiceCount(int32_t n)
{
    // The old rows must be freed while voiceCount_ still holds their number.
    freeVoiceValues();
    voiceCount_ = n > 0 ? n : 0;
    if (voiceCount_ > 0) {
        // Row pointers start as null and stay so when the module has no parameters.
        voiceValues_ = new float*[voiceCount_]();
        if (parameterCount_ > 0)
            for (int32_t v = 0; v < voiceCount_; ++v)
                voiceValues_[v] = new float[parameterCount_]();
    }
    bool ok = true;
    forEachChild([&](Module& child) { ok = child.setVoiceCount(n) && ok; });
    return ok;
}

void Module::resetVoice(int32_t voice) { forEachChild([&](Module& c) { c.resetVoice(voice); }); }

void Module::noteOn(int32_t voice)
{
    forEachChild([&](Module& c) { c.noteOn(voice); });
}

void Module::noteOff(int32_t voice) { forEachChild([&](Module& c) { c.noteOff(voice); }); }

void Module::process(float** output, float** input, int32_t frames, int32_t voice)
{
    forEachChild([&](Module& c) { c.process(output, input, frames, voice); });
}


float Module::processValue(float value, int32_t, int32_t) { return value; }

bool Module::setSampleRate(float rate)
{
    bool ok = true;
    forEachChild([&](Module& c) { ok = c.setSampleRate(rate) && ok; });
    sampleRate_ = rate;
    return ok;
}

void Module::setBlockSize(int32_t frames)
{
    forEachChild([&](Module& c) { c.setBlockSize(frames); });
    blockSize_ = frames;
}

void Module::setTempo(float bpm)
{
    forEachChild([&](Module& c) { c.setTempo(bpm); });
    tempo_ = bpm;
}

// Unlike setTempo, this stays on the node and is not forwarded.
void Module::setTempoFree(bool flag) { tempoFree_ = flag; }

void Module::setControlRate(float ticksPerSecond)
{
    forEachChild([&](Module& c) { c.setControlRate(ticksPerSecond); });
    controlRate_ = ticksPerSecond;
}

// base must hold 16 * stride floats: with a stride of 512, buffer 3 starts at float 1536. A null
// base clears all the pointers.
void Module::setScratchBuffers(float* base, int32_t stride)
{
    forEachChild([&](Module& c) { c.setScratchBuffers(base, stride); });
    for (int i = 0; i < kScratchBuffers; ++i)
        scratchBuffers_[i] = base ? base + static_cast<ptrdiff_t>(i) * stride : nullptr;
}

void Module::setTuning(float a4)
{
    forEachChild([&](Module& c) { c.setTuning(a4); });
    std::atomic_ref<float>(a4_).store(a4, std::memory_order_relaxed);
    std::atomic_ref<float>(noteZeroFrequency_).store(a4 * std::pow(semitoneRatio, -69.0f), std::memory_order_relaxed);
}

void Module::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= parameterCount_)
        return;
    // The value is stored before the hook runs, so an override of parameterChanged reads the new
    // one. An index out of range is ignored.
    std::atomic_ref<float>(values_[index]).store(value, std::memory_order_relaxed);
    parameterChanged(index);
}

void Module::setMode(int32_t) {}
void Module::parameterChanged(int32_t) {}
bool Module::isActive() const { return active_; }
void Module::setAuxFlag(bool flag) { auxFlag_.store(flag, std::memory_order_relaxed); }
bool Module::isVoiceActive(int32_t) const { return true; }

// Earlier values are dropped and the new ones start at 0; existing per-voice arrays keep their old
// length.
void Module::setParameterCount(int32_t n)
{
    delete[] values_;
    delete[] changed_;
    values_ = nullptr;
    changed_ = nullptr;
    parameterCount_ = n > 0 ? n : 0;
    if (parameterCount_ > 0) {
        values_ = new float[parameterCount_]();
        changed_ = new uint8_t[parameterCount_]();
    }
}

// Equal-power crossfade for x from 0 to 1: the polynomials approximate sine and cosine of x times
// pi/2, so x = 0.5 gives about 0.707 for both gains. Tiny or negative remainders near the ends
// become 0.
void Module::setMix(float x)
{
    const float a = x * 1.5707964f;
    const float b = a * a;
    float s = a * (1.0f + b * (-0.16666667f + b * (0.008333332f + b * (-0.000198409f + b * (2.7526e-06f + b * -2.39e-08f)))));
    float c = 1.0f + b * (-0.5f + b * (0.04166664f + b * (-0.0013888397f + b * (2.47609e-05f + b * -2.605e-07f))));
    setDryWet(c > 1e-10f ? c : 0.0f, s > 1e-10f ? s : 0.0f);
}

void Module::setDryWet(float dry, float wet)
{
    dry_.store(dry, std::memory_order_relaxed);
    wet_.store(wet, std::memory_order_relaxed);
}

// The whole subtree shares this one pointer; the destructor does not delete it.
void Module::setTimeState(TimeState* state)
{
    forEachChild([&](Module& c) { c.setTimeState(state); });
    timeState_ = state;
}

} // namespace orvan
