/*
 * Gives names to byte positions, so that code can index a section's int8_t array without bare
 * numbers, as PresetView does. The enums are unscoped: their values convert to int without a cast,
 * and they share one namespace, so each name carries its section's prefix. The numbers are the
 * layout of the preset data, gaps included; renumbering one makes the engine read a different
 * byte.
 */
#pragma once

// Byte numbers, counted from 0 within each preset section, of every byte the engine reads.

namespace orvan::preset {

// Numbering starts at 32 here, as in TranceGateByte and ArpByte, because positions count from the
// section's start and not from the first named byte.
enum PresetPropByte { kPresetVolume = 32, kOutputVolume = 33, kVelocityToVolume = 34 };

// The number in kOscPlayerValue42 to 44 and 60 is the byte position itself, unlike kEffectValue1,
// which sits at byte 2.
enum OscByte {
    kOscMute = 0, kOscSolo = 1, kOscPlayMode = 2,
    kOscVolume = 35, kOscPan = 36, kOscTranspose = 37, kOscDetune = 38, kOscRandomDetune = 39,
    kOscKeyTracking = 40, kOscPlayerMode = 41, kOscPlayerValue42 = 42, kOscPlayerValue43 = 43,
    kOscPlayerValue44 = 44, kOscKeyFadeInStart = 45, kOscKeyLow = 46, kOscKeyHigh = 47, kOscKeyFadeOutEnd = 48,
    kOscVelocityFadeInStart = 49, kOscVelocityLow = 50, kOscVelocityHigh = 51, kOscVelocityFadeOutEnd = 52,
    kOscStartMode = 53, kOscStartLow = 54, kOscStartHigh = 55, kOscOctaveUp = 56, kOscOctaveUpVolume = 57,
    kOscStartDelay = 58, kOscShape = 59, kOscPlayerValue60 = 60,
};

enum LayerPropByte { kLayerOn = 0, kLayerPlayable = 1, kLayerPickMode = 2 };

// filterTypeFor clamps the kFilterType byte to 0..27 and splits it into module and mode: 14 is
// multi-stage mode 2, and 40 is held to 27, comb mode 3.
enum FilterByte {
    kFilterOn = 0, kFilterType = 1, kFilterCutoff = 2, kFilterResonance = 3, kFilterEnvAmount = 4,
    kFilterKeyTracking = 5, kFilterVelocityToCutoff = 6, kFilterRandomCutoff = 7, kFilterEnvDelay = 8,
    kFilterEnvAttack = 9, kFilterEnvHold = 10, kFilterEnvDecay = 11, kFilterEnvSustain = 12,
    kFilterEnvRelease = 13, kFilterVelocityToResonance = 14, kFilterVelocityToEnvAmount = 15, kFilterDrive = 16,
};

enum AmpByte {
    kAmpDistortion = 0, kAmpVolume = 1, kAmpPan = 2, kAmpVelocity = 3, kAmpSpread = 4, kAmpRandomPan = 5,
    kAmpAttackSnap = 6, kAmpAttack = 7, kAmpHold = 8, kAmpDecay = 9, kAmpSustain = 10, kAmpRelease = 11,
    kAmpSpike = 12, kAmpKeyPan = 13,
};

enum BandShaperByte { kBandOn = 0 }; // bytes 1..4 go to shaper parameters 7, 8, 0, 9
enum EqBandByte { kEqOn = 0, kEqType = 1 }; // then 16-bit frequency, gain, Q

// Insert slot block: header bytes, then per effect type dry, wet and parameter values 1..8.
enum InsertByte { kInsertOn = 0, kInsertType = 1 };
// Counted from the start of one effect type's block, which PresetView::effectParams picks by the
// slot's type byte, not from the slot's header. Value n is at byte 1 + n, so value 8 is at 9.
enum EffectParamByte { kEffectDry = 0, kEffectWet = 1, kEffectValue1 = 2 };

// Each pattern constant is the first byte of a run. The spacing leaves four bytes per side: left
// 41..44, right 45..48, then kGateDelay at 49.
enum TranceGateByte {
    kGateOn = 32, kGateStereo = 33, kGateMix = 34, kGateStepLength = 35, kGateContour = 36, kGateLength = 37,
    kGateWidth = 38, kGateShuffle = 39, kGateLeftPattern = 41, kGateRightPattern = 45, kGateDelay = 49,
    kGateFadeIn = 50, kGateLoopStart = 51,
};

// The pattern has room from 42 up to 170, just before kArpLoopStart.
enum ArpByte {
    kArpOn = 32, kArpMode = 33, kArpNoteFilter = 34, kArpStepLength = 35, kArpOctaves = 36, kArpGate = 37,
    kArpPatternLength = 38, kArpStrum = 39, kArpShuffle = 40, kArpPattern = 42, kArpLoopStart = 171,
};

enum DelayByte {
    kDelayOn = 0, kDelayType = 1, kDelayMix = 2, kDelayTime = 3, kDelayFeedback = 4, kDelayHighCut = 5,
    kDelayLowCut = 6, kDelayModulation = 7,
};

// The mode position serves both the preset's own section and a layer's. portamentoModeFor clamps
// the byte to 0..3, so 9 acts as 3.
enum PortamentoByte { kPortamentoMode = 0, kPortamentoTime = 1 };
enum KeyZoneByte { kKeyZoneLow = 0, kKeyZoneHigh = 1 };

enum LfoByte {
    kLfoWaveform = 0, kLfoRate = 1, kLfoSync = 2, kLfoTrigger = 3, kLfoPhase = 4, kLfoQuantise = 5,
    kLfoSmoothing = 6, kLfoDepth = 7, kLfoRateFadeDelay = 8, kLfoRateFadeAttack = 9, kLfoRateFadeAmount = 10,
    kLfoDepthFadeDelay = 11, kLfoDepthFadeAttack = 12, kLfoDepthFadeAmount = 13, kLfoToCutoff = 14,
    kLfoToResonance = 15, kLfoToPitch = 16, kLfoToVolume = 17, kLfoToPan = 18, kLfoToShape = 19,
    kLfoToInsert0 = 20, kLfoToInsert1 = 21,
};

enum MasterFilterByte { kMasterFilterOn = 0, kMasterFilterType = 1, kMasterFilterCutoff = 2, kMasterFilterResonance = 3 };

enum ReverbByte {
    kReverbOn = 0, kReverbType = 1, kReverbMix = 2, kReverbDecay = 3, kReverbPredelay = 4, kReverbLowCut = 5,
    kReverbHighCut = 6, kReverbModulation = 7,
};

// The order differs from FilterByte: attack is byte 4 here and 9 there. Both convert to int, so
// the compiler accepts the wrong one.
enum FilterModifierByte {
    kFilterModOn = 0, kFilterModEnvAmount = 1, kFilterModCutoff = 2, kFilterModResonance = 3,
    kFilterModAttack = 4, kFilterModDecay = 5, kFilterModSustain = 6, kFilterModRelease = 7,
};

enum AmpModifierByte {
    kAmpModOn = 0, kAmpModPan = 1, kAmpModSpike = 2, kAmpModSpread = 3, kAmpModAttack = 4, kAmpModDecay = 5,
    kAmpModSustain = 6, kAmpModRelease = 7,
};

enum VibratoByte { kVibratoSource = 0, kVibratoSpeed = 1, kVibratoDepth = 2 };
enum PitchBendByte { kBendUp = 0, kBendDown = 1 };
enum ModSlotByte { kModSource = 0, kModAmount = 1, kModDestination = 2 };
enum GlobalLfoByte { kGlobalLfoShape = 0, kGlobalLfoSpeed = 1, kGlobalLfoMode = 2, kGlobalLfoSmooth = 3, kGlobalLfoSyncedSpeed = 4 };

} // namespace orvan::preset
