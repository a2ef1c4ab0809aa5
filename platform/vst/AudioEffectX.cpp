/*
 * Extends opcode handling to the version 2 calls and wraps the matching host callbacks in typed
 * methods. dispatcher unpacks index, value, ptr and opt for the opcodes it knows and hands the
 * rest to AudioEffect::dispatcher, so both levels form one chain. In the other direction, methods
 * pack their arguments into callHost and convert its intptr_t answer. Without a host callback that
 * answer is 0, which turns into false, null or zero here.
 */
#include "platform/vst/AudioEffectX.h"

#include <cstring>

namespace orvan::vst {

AudioEffectX::AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams)
    : AudioEffect(host, numPrograms, numParams)
{
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case effProcessEvents:
        // The guard on ptr here and below lets overrides assume a non-null argument;
        // vendorSpecific is the exception and gets ptr as sent.
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return ptr && string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed:
        // The category travels in value and the program number in index, hence the order of the
        // arguments.
        return ptr && getProgramNameIndexed(static_cast<int32_t>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetInputProperties:
        return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor_) {
            // A key event is spread over three arguments: character in index, virt in value and
            // modifier in the float opt, so an opt of 2.0 becomes modifier 2.
            VstKeyCode key{index, static_cast<uint8_t>(value), static_cast<uint8_t>(opt)};
            const bool used = opcode == effEditKeyDown ? editor_->onKeyDown(key) : editor_->onKeyUp(key);
            return used ? 1 : 0;
        }
        return 0;
    case effSetEditKnobMode:
        return editor_ && editor_->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<int32_t>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

bool AudioEffectX::getProgramNameIndexed(int32_t, int32_t index, char* text)
{
    // getProgramName takes no index and answers for the current program, so other indices are
    // refused with text left untouched, rather than switching programs during a query.
    if (index != getProgram())
        return false;
    getProgramName(text);
    return true;
}

int32_t AudioEffectX::getPlugCategory()
{
    // Follows the flag set by isSynth, so the two agree unless a subclass overrides this method.
    return (cEffect_.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter)
{
    // The host returns an address packed in intptr_t. It can be null, so callers test it, and then
    // its flags, before reading fields.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::wantEvents(int32_t filter) { return callHost(audioMasterWantMidi, 0, filter) != 0; }
bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }
bool AudioEffectX::sizeWindow(int32_t width, int32_t height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}
int32_t AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<int32_t>(callHost(audioMasterGetCurrentProcessLevel));
}
int32_t AudioEffectX::getAutomationState() { return static_cast<int32_t>(callHost(audioMasterGetAutomationState)); }

// Turns a host answer into a terminated string. text must hold 64 bytes, since the full capacity
// is copied whatever the string's length. An answer of 0 yields an empty string; a name of 70
// characters is cut to 63 by the forced terminator.
static bool copyHostString(intptr_t answered, char* text, const char* buffer)
{
    if (!answered) {
        text[0] = 0;
        return false;
    }
    std::memcpy(text, buffer, kVstMaxProductStrLen);
    text[kVstMaxProductStrLen - 1] = 0;
    return true;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    // 128 zeroed bytes: the extra 64 give room to a host that writes past the nominal capacity,
    // and the zeros end a short string left unterminated.
    char buffer[kVstMaxVendorStrLen + 64] = {};
    return copyHostString(callHost(audioMasterGetVendorString, 0, 0, buffer), text, buffer);
}

bool AudioEffectX::getHostProductString(char* text)
{
    char buffer[kVstMaxProductStrLen + 64] = {};
    return copyHostString(callHost(audioMasterGetProductString, 0, 0, buffer), text, buffer);
}

int32_t AudioEffectX::getHostVendorVersion() { return static_cast<int32_t>(callHost(audioMasterGetVendorVersion)); }
int32_t AudioEffectX::canHostDo(const char* text)
{
    return static_cast<int32_t>(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}
bool AudioEffectX::beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }
intptr_t AudioEffectX::hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

} // namespace orvan::vst
