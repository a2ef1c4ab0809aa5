#pragma once

#include <cstdint>

namespace orvan {

// Modulation destinations 1..126: what each sum of the modulation matrix moves.
namespace dest {
enum : int32_t {
    kFilterEnvAmount = 1, kCutoff = 2, kResonance = 3, // filter modifier
    kMasterCutoff = 4, kMasterResonance = 5,
    kLayerLevel = 6,     // 1 - |sum|, the source squared
    kAlternatingPan = 7, // amp modifier "spread", at voice start
    kSpike = 8,          // amp modifier, at voice start
    kAmpAttack = 9, kAmpDecay = 10, kAmpSustain = 11, kAmpRelease = 12, // amp modifier
    kArpGate = 13,
    kGateMix = 14, kGateContour = 15, kGateWidth = 16,
    kDelayMix = 17, kDelayModulation = 18, kDelayFeedback = 19, kDelayLowCut = 20, kDelayHighCut = 21,
    kReverbMix = 22, kReverbModulation = 23, kReverbDecay = 24, kReverbLowCut = 25, kReverbHighCut = 26,
    kMasterInsert0Dry = 27, kMasterInsert0Wet = 28,
    kRandomDetune = 29,
    kPitch = 30, // times 12 semitones, through the bend follower
    kPan = 31,   // amp modifier, doubled
    kGlobalLfo1Rate = 32, kGlobalLfo2Rate = 33,
    kMasterInsertFirst = 34, kMasterInsertLast = 67, // parameters of the master insert slots 0 and 1:
    kMasterDegraderRate0 = 34, kMasterDegraderBitDepth0 = 35,
    kMasterDistortionTone0 = 36, kMasterDistortionDrive0 = 37, kMasterDistortionLevel0 = 38,
    kMasterDegraderClip0 = 39, kMasterFlangerFeedback0 = 40,
    kMasterAnalogPhaserCutoff0 = 41, kMasterAnalogPhaserSweepLow0 = 42, kMasterAnalogPhaserFeedback0 = 43,
    kMasterEnhancerWidth0 = 44, kMasterEnhancerGain0 = 45,
    kMasterInsert1Dry = 46, kMasterInsert1Wet = 47,
    kMasterFlangerFeedback1 = 48, kMasterDegraderRate1 = 49, kMasterDegraderBitDepth1 = 50, kMasterDegraderClip1 = 51,
    kMasterDistortionTone1 = 52, kMasterDistortionDrive1 = 53, kMasterDistortionLevel1 = 54,
    kMasterAnalogPhaserCutoff1 = 55, kMasterAnalogPhaserSweepLow1 = 56, kMasterAnalogPhaserFeedback1 = 57,
    kMasterEnhancerWidth1 = 58, kMasterEnhancerGain1 = 59,
    kMasterFlangerRate0 = 60, kMasterFlangerRate1 = 61, kMasterFlangerDepth0 = 62, kMasterFlangerDepth1 = 63,
    kMasterPhaserRate0 = 64, kMasterPhaserRate1 = 65, kMasterChorusRate0 = 66, kMasterChorusRate1 = 67,
    kOutputEqFirst = 68,      // band k: frequency 68 + 3k, Q 69 + 3k, gain 70 + 3k
    kSlotFirst = 80,          // slot i: volume 80 + 3i, pan 81 + 3i, octave-up volume 82 + 3i
    kArpShuffle = 92, kGateShuffle = 93,
    kRingModFirst = 94, kRingModLast = 101, // master insert slots 0 and 1:
    kMasterRingModDepth0 = 94, kMasterRingModFrequency0 = 95, kMasterRingModOffset0 = 96, kMasterRingModShape0 = 97,
    kMasterRingModDepth1 = 98, kMasterRingModFrequency1 = 99, kMasterRingModOffset1 = 100, kMasterRingModShape1 = 101,
    kVoiceFilterDrive = 102,
    kGateCompressorFirst = 103, kGateCompressorLast = 114, // master insert slots 0 and 1:
    kMasterGateOn0 = 103, kMasterGateFloor0 = 104, kMasterGateAttack0 = 105, kMasterGateRelease0 = 106, kMasterGateGain0 = 107,
    kMasterGateOn1 = 108, kMasterGateFloor1 = 109, kMasterGateAttack1 = 110, kMasterGateRelease1 = 111, kMasterGateGain1 = 112,
    kMasterCompressorRatio0 = 113, kMasterCompressorRatio1 = 114,
    kLayerCutoffFirst = 115, // layer L: cutoff 115 + 2L, resonance 116 + 2L, added directly
    kFilterEnvAttack = 123, kFilterEnvDecay = 124, kFilterEnvSustain = 125, kFilterEnvRelease = 126,
};
} // namespace dest

// The 126 sums, rebuilt at every control tick; index = destination number.
struct ModDestinations {
    static constexpr int32_t kCount = 126;

    float sum[kCount + 1] = {};

    float operator[](int32_t d) const { return d >= 1 && d <= kCount ? sum[d] : 0.0f; }
    void clear()
    {
        for (float& s : sum)
            s = 0.0f;
    }
};

// The destinations as named groups, for displays and checks: every number 1..126 lies in
// exactly one row.
struct ModDestinationGroup {
    int32_t first;
    int32_t count;
    const char* name;
};

inline constexpr ModDestinationGroup kModDestinationGroups[] = {
    {1, 3, "filter modifier: envelope amount, cutoff, resonance"},
    {4, 2, "master filter: cutoff, resonance"},
    {6, 1, "layer level"},
    {7, 2, "amp modifier at voice start: spread, spike"},
    {9, 4, "amp modifier: attack, decay, sustain, release"},
    {13, 1, "arpeggiator gate"},
    {14, 3, "trance gate: mix, contour, width"},
    {17, 5, "delays: mix, modulation, feedback, low cut, high cut"},
    {22, 5, "reverb: mix, modulation, decay, low cut, high cut"},
    {27, 2, "master insert slot 0: dry, wet"},
    {29, 1, "random detune amount"},
    {30, 1, "pitch"},
    {31, 1, "pan"},
    {32, 2, "global LFO rates"},
    {34, 34, "master insert slot parameters"},
    {68, 12, "output equaliser: frequency, Q, gain per band"},
    {80, 12, "oscillator slots: volume, pan, octave-up volume"},
    {92, 1, "arpeggiator shuffle"},
    {93, 1, "trance-gate shuffle"},
    {94, 8, "master ring modulator"},
    {102, 1, "voice filter drive"},
    {103, 12, "master gate and compressor"},
    {115, 8, "layer cutoff and resonance"},
    {123, 4, "filter modifier: envelope attack, decay, sustain, release"},
};

} // namespace orvan
