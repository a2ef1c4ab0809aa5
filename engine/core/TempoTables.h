#pragma once

#include <cstdint>

namespace orvan {

// Note lengths in seconds at 1 bpm (divide by the tempo). Every index comes from a preset
// byte, so the lookups clamp it to the table.
struct TempoTables {
    static constexpr int kSyncLengths = 24;
    static constexpr int kSyncRates = 21;
    static constexpr int kGateFades = 9;

    // Glide times: straight, triplet and dotted groups of eight, each led by an almost
    // instant glide.
    static constexpr float syncLengthTable[kSyncLengths] = {
        0.000001f, 3.75f, 7.5f, 15.0f, 30.0f, 60.0f, 120.0f, 240.0f,
        0.000001f, 2.5f, 5.0f, 10.0f, 20.0f, 40.0f, 80.0f, 160.0f,
        0.000001f, 5.625f, 11.25f, 22.5f, 45.0f, 90.0f, 180.0f, 360.0f,
    };
    // Step lengths of the arpeggiator and the trance gate, 1/64 note to one bar.
    static constexpr float syncRateTable[kSyncRates] = {
        3.75f, 7.5f, 15.0f, 30.0f, 60.0f, 120.0f, 240.0f,
        2.5f, 5.0f, 10.0f, 20.0f, 40.0f, 80.0f, 160.0f,
        5.625f, 11.25f, 22.5f, 45.0f, 90.0f, 180.0f, 360.0f,
    };
    // Indexed by the step-length index: only 1/32 and 1/16 steps swing.
    static constexpr uint8_t swingDivisorTable[kSyncRates] = {0, 4, 2};
    static constexpr int16_t gateFadeTable[kGateFades] = {0, 15, 30, 60, 120, 240, 480, 720, 960};

    static constexpr int clampIndex(int index, int count)
    {
        return index < 0 ? 0 : (index >= count ? count - 1 : index);
    }
    static constexpr float syncLength(int index) { return syncLengthTable[clampIndex(index, kSyncLengths)]; }
    static constexpr float syncRate(int index) { return syncRateTable[clampIndex(index, kSyncRates)]; }
    static constexpr int swingDivisor(int index) { return swingDivisorTable[clampIndex(index, kSyncRates)]; }
    static constexpr int gateFade(int index) { return gateFadeTable[clampIndex(index, kGateFades)]; }
};

} // namespace orvan
