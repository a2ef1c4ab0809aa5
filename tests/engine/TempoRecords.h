/*
 * Builds raw preset records for tests: each record starts as zeroed bytes, its constructor
 * switches it on and fills in a few defaults, and the test then changes single bytes by preset
 * offset or writes a whole pattern. data() points into the record itself, so the record must
 * outlive its use.
 */
#pragma once

// Arpeggiator and trance-gate records for the tests, built byte by byte.

#include "engine/preset/PresetBytes.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace orvan::test {

struct GateRecord {
    std::array<int8_t, 52> bytes{};

    GateRecord()
    {
        using namespace preset;
        bytes[kGateOn] = 1;
        bytes[kGateMix] = 127;
        bytes[kGateContour] = 127;
        bytes[kGateStepLength] = 2; // 1/16
        bytes[kGateLength] = 16;
    }
    int8_t& operator[](int i) { return bytes[i]; }
    const int8_t* data() const { return bytes.data(); }
    // Bits of 32 steps, step s = bit s.
    void left(uint32_t bits) { store(preset::kGateLeftPattern, bits); }
    void right(uint32_t bits) { store(preset::kGateRightPattern, bits); }

private:
    // The lowest byte goes first, so step s lands in byte s / 8, bit s % 8: 0x00000200 (step 9)
    // sets bit 1 of the second byte.
    void store(int at, uint32_t bits)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<int8_t>((bits >> (8 * i)) & 0xFF);
    }
};

struct ArpStep {
    int8_t gate, octave, semitone, velocity;
};

struct ArpRecord {
    std::array<int8_t, 172> bytes{};

    ArpRecord()
    {
        using namespace preset;
        bytes[kArpOn] = 1;
        bytes[kArpStepLength] = 2; // 1/16
        bytes[kArpGate] = 64;
    }
    int8_t& operator[](int i) { return bytes[i]; }
    const int8_t* data() const { return bytes.data(); }
    // A step takes four bytes, so the third starts at kArpPattern + 8. The length byte becomes the
    // number of steps given; steps left from an earlier, longer pattern stay in the bytes behind
    // it.
    void pattern(std::initializer_list<ArpStep> steps)
    {
        int s = 0;
        for (const ArpStep& st : steps) {
            int8_t* p = bytes.data() + preset::kArpPattern + 4 * s++;
            p[0] = st.gate;
            p[1] = st.octave;
            p[2] = st.semitone;
            p[3] = st.velocity;
        }
        bytes[preset::kArpPatternLength] = static_cast<int8_t>(s);
    }
};

} // namespace orvan::test
