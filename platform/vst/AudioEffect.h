/*
 * Lets a plug-in be written as a subclass that overrides virtual methods while the host works with
 * a C record. The constructor wires the record, a subclass constructor can then adjust it through
 * the set-up helpers, and getAeffect gives the address meant for the host. Host calls arrive
 * through the private static entries. The defaults here do little or return neutral values, so a
 * subclass overrides just what it supports.
 */
#pragma once

#include "platform/vst/AEffEditor.h"
#include "platform/vst/VstAbi.h"

namespace orvan::vst {

// The plug-in side of the VST 2.4 interface, version 1 operations: owns the AEffect record
// handed to the host, forwards the host's calls to virtual methods, and wraps the host
// callback. The host deletes the effect through effClose.
class AudioEffect {
public:
    AudioEffect(HostCallback host, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect_; }
    // Precondition: e is non-null and its object field was set by the AudioEffect constructor,
    // since the cast is unchecked. A null object field gives null, which the entries test for.
    static AudioEffect* fromAeffect(AEffect* e) { return static_cast<AudioEffect*>(e->object); }

    // Host -> plug-in, version 1.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    // No range check here: dispatcher filters the host's requests, and direct callers must stay
    // within 0 to numPrograms_ - 1 themselves.
    virtual void setProgram(int32_t program) { curProgram_ = program; }
    virtual int32_t getProgram() { return curProgram_; }
    virtual void setProgramName(char*) {}
    // Writing the terminator leaves the host an empty string rather than whatever its buffer held.
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(int32_t, char* label) { *label = 0; }
    virtual void getParameterDisplay(int32_t, char* text) { *text = 0; }
    virtual void getParameterName(int32_t, char* text) { *text = 0; }
    virtual void setSampleRate(float rate) { sampleRate_ = rate; }
    virtual void setBlockSize(int32_t size) { blockSize_ = size; }
    virtual int32_t getChunk(void**, bool) { return 0; }
    virtual int32_t setChunk(void*, int32_t, bool) { return 0; }
    virtual void setParameter(int32_t, float) {}
    virtual float getParameter(int32_t) { return 0.0f; }
    virtual void process(float** inputs, float** outputs, int32_t frames);
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames);
    virtual void processDoubleReplacing(double**, double**, int32_t) {}

    // Plug-in -> host.
    virtual void setParameterAutomated(int32_t index, float value);
    int32_t getMasterVersion();
    int32_t getCurrentUniqueId();
    void masterIdle();

    // Set-up helpers for the constructor.
    void setUniqueID(int32_t id) { cEffect_.uniqueID = id; }
    void setNumInputs(int32_t n) { cEffect_.numInputs = n; }
    void setNumOutputs(int32_t n) { cEffect_.numOutputs = n; }
    void setNumParams(int32_t n) { cEffect_.numParams = n; }
    void setInitialDelay(int32_t frames) { cEffect_.initialDelay = frames; }
    // Sets or clears one bit in the record's flags and leaves the others alone: after isSynth(),
    // canProcessReplacing() turns 256 into 272.
    void canProcessReplacing(bool on = true) { setFlag(effFlagsCanReplacing, on); }
    void programsAreChunks(bool on = true) { setFlag(effFlagsProgramChunks, on); }
    void isSynth(bool on = true) { setFlag(effFlagsIsSynth, on); }
    void noTail(bool on = true) { setFlag(effFlagsNoSoundInStop, on); }
    void setEditor(AEffEditor* editor);
    AEffEditor* getEditor() const { return editor_; }

    float getSampleRate() const { return sampleRate_; }
    int32_t getBlockSize() const { return blockSize_; }
    HostCallback hostCallback() const { return audioMaster_; }

protected:
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    void setFlag(int32_t flag, bool on);

    // May be null; callHost then returns 0.
    HostCallback audioMaster_;
    AEffEditor* editor_ = nullptr;
    // Holds until the host sends effSetSampleRate; the block size below likewise waits for
    // effSetBlockSize.
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 1024;
    int32_t numPrograms_;
    int32_t numParams_;
    int32_t curProgram_ = 0;
    // The host works with this member's address, so the object must stay in place; copying is
    // deleted above.
    AEffect cEffect_{};

private:
    // Static, because the record's C function pointers cannot carry a this pointer.
    static intptr_t dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    static void processEntry(AEffect* e, float** inputs, float** outputs, int32_t frames);
    static void processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t frames);
    static void processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs, int32_t frames);
    static void setParameterEntry(AEffect* e, int32_t index, float value);
    static float getParameterEntry(AEffect* e, int32_t index);
};

} // namespace orvan::vst
