#pragma once

#include "platform/vst/VstAbi.h"

#include <cstdint>

namespace orvan {

// The musical time the process driver keeps from the host's time information.
struct TimeState {
    int32_t syncFlag = 0;       // 1 when a tick is a fraction of a 4-beat bar
    double tickRate = 1000.0;   // the description's control rate
    double syncLength = 0.0;    // 240 * controlRate, used with syncFlag
    double samplesPerTick = 44.1;
    double lastHostPpq = 0.0;   // the host's last distinct song position in quarter notes
    double runningPpq = 0.0;    // the host's position, extrapolated while it stands still
    double barPosition = 0.0;   // runningPpq / 4
    double tempo = 120.0;
    double sampleRate = 44100.0;
    vst::VstTimeInfo timeInfo{}; // the last copy taken while the host's tempo was valid

    TimeState();

    // Follows the host's song position over a block of frames; nothing changes without
    // time information. A host sample rate out of range or a tempo that is not positive is
    // not taken.
    void advance(const vst::VstTimeInfo* info, int32_t frames);
    // Copies the host's time information when its tempo is valid, else only sets the
    // copy's tempo to 120; a positive override replaces the tempo.
    void copyTimeInfo(const vst::VstTimeInfo* info, double tempoOverride);
    // Recomputes the tick length from the control rate; false when the rates give less
    // than one sample per tick (no usable rate) or an absurdly long tick.
    bool updateTickLength(float controlRate);
};

// True for a finite rate or tempo above zero.
bool isUsableRate(double value);

} // namespace orvan
