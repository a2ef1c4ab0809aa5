#pragma once

#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace orvan::testhost {

// What the host answers through its callback. Change fields between blocks through
// Plugin::config(); the next callback or block sees them.
struct HostConfig {
    int32_t vstVersion = vst::kVstVersion;  // audioMasterVersion (0 plays a host that refuses)
    std::string vendor = "Orvan";           // audioMasterGetVendorString
    std::string product = "orvan-host";     // audioMasterGetProductString
    int32_t vendorVersion = 1000;           // audioMasterGetVendorVersion
    int32_t processLevel = vst::kVstProcessLevelRealtime; // audioMasterGetCurrentProcessLevel

    // Time info (audioMasterGetTime). Without it the host answers 0 (no time info at all).
    bool provideTime = true;
    double tempo = 120.0;
    double startPpq = 0.0;        // song position at sample 0, in quarter notes
    bool playing = true;
    int32_t timeSigNumerator = 4;
    int32_t timeSigDenominator = 4;
    std::optional<double> timeInfoSampleRate; // the rate put into the record; default the host's
    // Called before every block with the record the plug-in will see: scripts anything else
    // (a position that stands still, a zero sample rate, other flags).
    std::function<void(vst::VstTimeInfo&)> editTime;

    // audioMasterCanDo answers; anything not listed answers 0.
    std::map<std::string, intptr_t> canDo = {
        {"sendVstEvents", 1},       {"sendVstMidiEvent", 1},    {"sendVstTimeInfo", 1},
        {"receiveVstEvents", 1},    {"receiveVstMidiEvent", 1}, {"sizeWindow", 0},
    };

    // Floating-point state the host's audio thread holds when it calls the plug-in; unset
    // keeps the thread's own. Either way the state must be the same on return.
    std::optional<uint32_t> mxcsr;
    std::optional<uint16_t> x87ControlWord;

    // What the outputs hold before the accumulating process adds to them.
    float accumulateBase = 0.0f;
};

} // namespace orvan::testhost
