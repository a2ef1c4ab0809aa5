#pragma once

#include <cstdint>
#include <string>

namespace orvan::testhost {

// A rule a careful host checks on every call into the plug-in.
enum class ViolationKind {
    OutputOverrun,     // wrote past the frames of the block
    OutputNotWritten,  // processReplacing left samples of the block unwritten
    MxcsrChanged,      // MXCSR control bits differ on return
    X87Changed,        // the x87 control word differs on return
    AudioAllocation,   // heap call on the audio thread (processEvents or process)
    BadString,         // a text without terminator within the host's buffer
    BadEvent,          // an event the plug-in sent that is malformed
};

const char* violationKindName(ViolationKind kind);

struct Violation {
    ViolationKind kind;
    int64_t block;       // index of the processing call, -1 outside processing
    std::string message;
};

} // namespace orvan::testhost
