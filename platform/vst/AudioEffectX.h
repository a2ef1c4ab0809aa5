/*
 * Gives a plug-in overridable answers to the later opcodes and typed calls to the host. The
 * overridden dispatcher routes host requests to the virtual methods, many of whose defaults
 * decline with false or 0, while the non-virtual methods go out through callHost. A subclass can
 * override single queries and leave dispatcher alone.
 */
#pragma once

#include "platform/vst/AudioEffect.h"

namespace orvan::vst {

// The version 2.4 extensions: events, time information, names, pin and parameter
// properties, canDo, and the matching host callbacks.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams);

    // An override in a subclass must pass opcodes it does not handle to this one, or base
    // operations such as effOpen and effClose are lost.
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // Host -> plug-in, version 2.
    virtual int32_t processEvents(VstEvents*) { return 0; }
    // Unlike its neighbours this default agrees, so a parameter that must not be automated needs
    // an override.
    virtual bool canParameterBeAutomated(int32_t) { return true; }
    virtual bool string2parameter(int32_t, char*) { return false; }
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool getInputProperties(int32_t, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(int32_t, VstPinProperties*) { return false; }
    virtual int32_t getPlugCategory();
    virtual bool setBypass(bool) { return false; }
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t, intptr_t, void*, float) { return 0; }
    virtual int32_t canDo(char*) { return 0; }
    virtual int32_t getGetTailSize() { return 0; }
    virtual bool getParameterProperties(int32_t, VstParameterProperties*) { return false; }
    virtual int32_t getVstVersion() { return kVstVersion; }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    virtual bool setProcessPrecision(int32_t) { return false; }
    virtual int32_t getNumMidiInputChannels() { return 0; }
    virtual int32_t getNumMidiOutputChannels() { return 0; }

    // Plug-in -> host, version 2.
    VstTimeInfo* getTimeInfo(int32_t filter);
    bool sendVstEventsToHost(VstEvents* events);
    bool wantEvents(int32_t filter = 1);
    bool updateDisplay();
    bool ioChanged();
    bool sizeWindow(int32_t width, int32_t height);
    int32_t getCurrentProcessLevel();
    int32_t getAutomationState();
    // text needs room for 64 bytes, here and in getHostProductString; on false it holds an empty
    // string.
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    int32_t getHostVendorVersion();
    int32_t canHostDo(const char* text);
    bool beginEdit(int32_t index);
    bool endEdit(int32_t index);
    intptr_t hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
};

} // namespace orvan::vst
