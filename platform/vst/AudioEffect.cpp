/*
 * Carries calls across the plug-in boundary in both directions. The constructor fills the AEffect
 * record with static entry functions and a pointer back to the object; a host call through the
 * record lands in one of those entries, which recovers the object and calls the matching virtual
 * method. Opcode calls pass through dispatcher, which unpacks the generic arguments for the method
 * concerned. Calls the other way go through callHost, which tolerates a missing callback. Closing
 * ends the object's life, so the record must not be used after effClose.
 */
#include "platform/vst/AudioEffect.h"

#include <cstring>

namespace orvan::vst {

AudioEffect::AudioEffect(HostCallback host, int32_t numPrograms, int32_t numParams)
    : audioMaster_(host), numPrograms_(numPrograms), numParams_(numParams)
{
    // The record is value-initialised in the class, so flags, uniqueID and the reserved fields
    // stay zero until a set-up helper changes them.
    cEffect_.magic = kEffectMagic;
    cEffect_.dispatcher = &dispatchEntry;
    cEffect_.process = &processEntry;
    cEffect_.setParameter = &setParameterEntry;
    cEffect_.getParameter = &getParameterEntry;
    cEffect_.numPrograms = numPrograms;
    cEffect_.numParams = numParams;
    cEffect_.numInputs = 1;
    cEffect_.numOutputs = 2;
    cEffect_.ioRatio = 1.0f;
    // fromAeffect reads this pointer back; without it the static entries could not reach the
    // object.
    cEffect_.object = this;
    cEffect_.version = 1;
    cEffect_.processReplacing = &processReplacingEntry;
    cEffect_.processDoubleReplacing = &processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() { delete editor_; }

void AudioEffect::setFlag(int32_t flag, bool on)
{
    if (on)
        cEffect_.flags |= flag;
    else
        cEffect_.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* editor)
{
    // The effect takes ownership, as the destructor deletes the pointer, so the editor must come
    // from new. Passing null clears the flag again.
    editor_ = editor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return audioMaster_ ? audioMaster_(&cEffect_, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(int32_t index, float value)
{
    // The value is applied first, so a host that reads the parameter back during the automate
    // callback does so after the change.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

int32_t AudioEffect::getMasterVersion()
{
    // Zero, which callHost also gives without a callback, is reported as version 1.
    const intptr_t version = callHost(audioMasterVersion);
    return version ? static_cast<int32_t>(version) : 1;
}

int32_t AudioEffect::getCurrentUniqueId() { return static_cast<int32_t>(callHost(audioMasterCurrentId)); }
void AudioEffect::masterIdle() { callHost(audioMasterIdle); }

void AudioEffect::process(float**, float**, int32_t) {}
void AudioEffect::processReplacing(float**, float**, int32_t) {}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // After this line the object and its embedded AEffect are gone, so only a constant may be
        // returned. The instance must have come from new.
        delete this;
        return 1;
    case effSetProgram:
        // With 16 programs, 0 to 15 pass, while 16 or -1 is dropped without a report. The check
        // comes before the cast so that a wide value cannot wrap into range.
        if (value >= 0 && value < numPrograms_)
            setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (editor_ && ptr)
            return editor_->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        // && binds before ?:, so a missing editor and an open that returns false both answer 0.
        return editor_ && editor_->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor_)
            editor_->close();
        return 0;
    case effEditIdle:
        if (editor_)
            editor_->idle();
        return 0;
    case effGetChunk:
        return getChunk(static_cast<void**>(ptr), index != 0); // a null pointer asks for the size
    case effSetChunk:
        return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
        return 0;
    }
    (void)opt;
}

intptr_t AudioEffect::dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    AudioEffect* effect = fromAeffect(e);
    if (!effect)
        return 0;
    try {
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0; // nothing may cross the plug-in boundary as an exception
    }
}

void AudioEffect::processEntry(AEffect* e, float** inputs, float** outputs, int32_t frames)
{
    if (AudioEffect* effect = fromAeffect(e))
        effect->process(inputs, outputs, frames);
}

void AudioEffect::processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t frames)
{
    if (AudioEffect* effect = fromAeffect(e))
        effect->processReplacing(inputs, outputs, frames);
}

void AudioEffect::processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs, int32_t frames)
{
    if (AudioEffect* effect = fromAeffect(e))
        effect->processDoubleReplacing(inputs, outputs, frames);
}

void AudioEffect::setParameterEntry(AEffect* e, int32_t index, float value)
{
    if (AudioEffect* effect = fromAeffect(e))
        effect->setParameter(index, value);
}

float AudioEffect::getParameterEntry(AEffect* e, int32_t index)
{
    AudioEffect* effect = fromAeffect(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

} // namespace orvan::vst
