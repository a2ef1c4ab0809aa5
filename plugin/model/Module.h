#pragma once

#include "engine/core/ListNode.h"

#include <atomic>
#include <cstdint>

namespace orvan {

struct TimeState;
class Module;

// The children of a module; holds one reference to each child.
class ModuleChildList {
public:
    explicit ModuleChildList(Module* owner) : owner_(owner) {}
    ModuleChildList(const ModuleChildList&) = delete;
    ModuleChildList& operator=(const ModuleChildList&) = delete;
    virtual ~ModuleChildList();

    // Drops one reference of every child, deleting those that reach 0, and deletes the nodes.
    void clear();
    void append(Module* child) { head_.append(child); }
    bool empty() const { return head_.next == nullptr; }
    Module* owner() const { return owner_; }

    template <typename F>
    void forEach(F&& f) const { head_.forEach(f); }

private:
    Module* owner_;
    ListNode<Module> head_;
};

// A named node of the processing tree. Configuration calls are forwarded to the children, so
// the plug-in configures the whole engine through the root.
//
// Parameters are written by whichever thread applies a preset and read by the audio thread;
// they are accessed through relaxed atomics, which changes no value.
class Module {
public:
    Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    virtual ~Module();

    virtual bool activate();
    virtual void deactivate();
    virtual void reset();
    virtual bool setVoiceCount(int32_t n);
    virtual void resetVoice(int32_t voice);
    virtual void noteOn(int32_t voice);
    virtual void noteOff(int32_t voice);
    virtual void process(float** output, float** input, int32_t frames, int32_t voice);
    virtual float processValue(float value, int32_t index, int32_t voice);
    virtual bool setSampleRate(float rate);
    virtual void setBlockSize(int32_t frames);
    virtual void setTempo(float bpm);
    virtual void setTempoFree(bool flag);
    virtual void setControlRate(float ticksPerSecond);
    virtual void setScratchBuffers(float* base, int32_t stride);
    virtual void setTuning(float a4);
    virtual void setParameter(int32_t index, float value);
    virtual void setMode(int32_t mode);
    virtual void parameterChanged(int32_t index);
    virtual bool isActive() const;
    virtual void setAuxFlag(bool flag);
    virtual bool isVoiceActive(int32_t voice) const;

    void setParameterCount(int32_t n);
    void setMix(float x);
    // The mix gains written directly, as the insert slots do.
    void setDryWet(float dry, float wet);
    void setTimeState(TimeState* state);
    void setName(const char* text);

    // Tree structure: append takes a reference; release drops one and deletes at 0.
    void appendChild(Module* child);
    // Appends a heap node made only for the tree and drops the creator's reference.
    void adoptChild(Module* child);
    void retain() { ++references_; }
    static void release(Module* module);
    ModuleChildList& children() { return children_; }
    const ModuleChildList& children() const { return children_; }
    Module* parent() const { return parent_; }
    int32_t references() const { return references_; }

    const char* name() const { return name_; }
    int32_t parameterCount() const { return parameterCount_; }
    float value(int32_t index) const
    {
        return std::atomic_ref<float>(values_[index]).load(std::memory_order_relaxed);
    }
    float voiceValue(int32_t voice, int32_t index) const { return voiceValues_[voice][index]; }
    float* voiceValues(int32_t voice) { return voiceValues_[voice]; }
    bool changed(int32_t index) const { return changed_[index] != 0; }
    void setChanged(int32_t index, bool flag) { changed_[index] = flag ? 1 : 0; }

    // The tuning is set on the GUI thread while the audio thread reads it.
    float a4() const { return std::atomic_ref<float>(const_cast<float&>(a4_)).load(std::memory_order_relaxed); }
    float noteZeroFrequency() const
    {
        return std::atomic_ref<float>(const_cast<float&>(noteZeroFrequency_)).load(std::memory_order_relaxed);
    }
    float sampleRate() const { return sampleRate_; }
    int32_t blockSize() const { return blockSize_; }
    float controlRate() const { return controlRate_; }
    float tempo() const { return tempo_; }
    float wet() const { return wet_.load(std::memory_order_relaxed); }
    float dry() const { return dry_.load(std::memory_order_relaxed); }
    int32_t voiceCount() const { return voiceCount_; }
    bool auxFlag() const { return auxFlag_.load(std::memory_order_relaxed); }
    bool tempoFree() const { return tempoFree_; }
    TimeState* timeState() const { return timeState_; }
    float* scratchBuffer(int32_t i) const { return scratchBuffers_[i]; }

    static constexpr int kScratchBuffers = 16;

protected:
    void setActiveFlag(bool flag) { active_ = flag; }

    template <typename F>
    void forEachChild(F&& f) { children_.forEach(f); }

private:
    void freeVoiceValues();

    float* scratchBuffers_[kScratchBuffers] = {};
    float a4_ = 440.0f;
    float noteZeroFrequency_;
    TimeState* timeState_ = nullptr;
    char* name_ = nullptr;
    float* values_ = nullptr;
    int32_t parameterCount_ = 0;
    uint8_t* changed_ = nullptr;
    float** voiceValues_ = nullptr;
    float sampleRate_ = 0.0f;
    int32_t blockSize_ = 0;
    float controlRate_ = 0.0f;
    float tempo_ = 120.0f;
    std::atomic<float> wet_{1.0f};
    std::atomic<float> dry_{0.0f};
    int32_t voiceCount_ = 0;
    std::atomic<bool> auxFlag_{false}; // set by the audio thread, read by setters on other threads
    bool active_ = false;
    bool tempoFree_ = true;
    Module* parent_ = nullptr;
    ModuleChildList children_{this};
    int32_t references_ = 1;
};

} // namespace orvan
