#pragma once

// The fixed records that earlier program versions stored presets, banks and partial presets
// in: flat bytes without chunk entries, 16-bit values in little-endian order. Offsets are
// bytes from the start of the record; oscillator and layer fields count from the base of
// their record.

#include <cstdint>

namespace orvan::legacy {

constexpr int32_t kPresetRecordBytes = 1356;
constexpr int32_t kBankRecordBytes = 1772; // the preset record, then the bank properties

constexpr int32_t kFirstVersion = 14;
constexpr int32_t kLastVersion = 18;

// Preset level.
constexpr int32_t kName = 0, kNameBytes = 28;
constexpr int32_t kOscBase = 28, kOscStride = 56;
constexpr int32_t kLayerBase = 252, kLayerStride = 164;
constexpr int32_t kPresetVolume = 908;
constexpr int32_t kVersion = 909;
constexpr int32_t kMasterDelay = 910;    // 8 bytes
constexpr int32_t kReverb = 918;         // 8 bytes
constexpr int32_t kMasterFilter = 926;   // 4 bytes
constexpr int32_t kOutputVolume = 930;
constexpr int32_t kFilterModifier = 934; // 8 bytes
constexpr int32_t kAmpModifier = 942;    // 8 bytes
constexpr int32_t kVibrato = 950;        // bytes 1, 2, 0 of the vibrato
constexpr int32_t kVelocityToVolume = 953;
constexpr int32_t kOscGroupBytes = 954;  // one per oscillator slot
constexpr int32_t kBendRanges = 958;     // 2 bytes
constexpr int32_t kModSlots = 962, kModSlotStride = 4, kModSlotBytes = 3;
constexpr int32_t kPortamentoMode = 1002, kPortamentoTime = 1004;
constexpr int32_t kArpStrum = 1003, kArpNoteFilter = 1005;
constexpr int32_t kArpSettings = 1006; // on, mode, then step length, octaves, gate, pattern length
constexpr int32_t kArpCodes = 1014, kArpVelocities = 1030; // 16 steps each
constexpr int32_t kMasterInsert = 1046; // on, type, six parameter bytes
constexpr int32_t kFeatureSwitches = 1054, kFeatureSwitchStride = 5;
constexpr int32_t kGate = 1074;        // on, stereo, mix, step length, contour
constexpr int32_t kGateLength = 1079;  // in eighths, one less
constexpr int32_t kGateWidth = 1080;
constexpr int32_t kGatePattern = 1082; // 8 bytes of pattern bits
constexpr int32_t kEqLowGain = 1092;   // 16-bit
constexpr int32_t kEqLowShape = 1094;
constexpr int32_t kEqMidFrequency = 1095; // hundreds of Hz
constexpr int32_t kEqHighFrequency = 1096;
constexpr int32_t kEqHighGain = 1097;
constexpr int32_t kEqMidGain = 1098;   // 16-bit
constexpr int32_t kArpName = 1100, kGateName = 1132, kPatternNameBytes = 32;
constexpr int32_t kAuthor = 1164, kAuthorBytes = 16;
constexpr int32_t kGlobalLfos = 1180;  // 2 x 5 bytes
constexpr int32_t kPlayerModes = 1190; // one per oscillator slot
constexpr int32_t kExpansionName = 1340, kExpansionNameBytes = 12;

// Bank properties after the preset.
constexpr int32_t kBankTuning = 1356, kBankPolyphony = 1358; // 16-bit
constexpr int32_t kBankSettings = 1356, kBankSettingsBytes = 14;
constexpr int32_t kBankTexts = 1372, kBankTextStride = 64, kBankTextCount = 3;
constexpr int32_t kBankModules = 1564;     // 4 bytes
constexpr int32_t kBankSkinName = 1696;    // 64 bytes
constexpr int32_t kBankEditorState = 1760; // 3 bytes
constexpr int32_t kBankLocks = 1764;       // 8 bytes

// Oscillator record (56 bytes).
constexpr int32_t kOscHead = 0;        // 2 bytes
constexpr int32_t kOscMode = 2;        // 2 bytes
constexpr int32_t kOscSetName = 4, kOscSetNameBytes = 30;
constexpr int32_t kOscTail = 34;       // 2 bytes
constexpr int32_t kOscZones = 36;      // 4 bytes
constexpr int32_t kOscShaping = 40;    // 12 bytes
constexpr int32_t kOscLast = 52;       // 4 bytes

// Layer record (164 bytes).
constexpr int32_t kLayerSwitches = 0;  // on, playable
constexpr int32_t kLayerSources = 4;   // 4 bytes
constexpr int32_t kLayerFilter = 8;    // 16 bytes
constexpr int32_t kLayerFilterLast = 23;
constexpr int32_t kLayerAmp = 24;      // 12 bytes
constexpr int32_t kLayerShaperOn = 36;
constexpr int32_t kLayerLfoKeySync = 38; // one per LFO
constexpr int32_t kLayerShaper = 40;   // 4 bytes
constexpr int32_t kLayerInsert = 44;   // on, type, six parameter bytes
constexpr int32_t kLayerInsertType = 45, kLayerInsertLast = 51;
constexpr int32_t kLayerGate = 52;     // 5 bytes
constexpr int32_t kLayerGateLength = 57, kLayerGateWidth = 58;
constexpr int32_t kLayerGatePattern = 60; // 8 bytes
constexpr int32_t kLayerDelay = 68;    // 8 bytes
// The two LFOs' bytes interleave: LFO j's byte n of a group is at group + 2 n + j.
constexpr int32_t kLayerLfoShape = 76;   // 4 pairs
constexpr int32_t kLayerLfoTargets = 84; // 6 pairs
constexpr int32_t kLayerLfoPitch = 88;   // the third pair of the targets
constexpr int32_t kLayerLfoTiming = 96;  // 4 pairs
constexpr int32_t kLayerPortamentoMode = 104, kLayerArpStrum = 105, kLayerPortamentoTime = 106;
constexpr int32_t kLayerArpNoteFilter = 107;
constexpr int32_t kLayerArpSwitches = 108; // on, mode
constexpr int32_t kLayerArpRest = 110;     // step length, octaves, gate, pattern length
constexpr int32_t kLayerKeyZone = 114;     // low, high
constexpr int32_t kLayerArpCodes = 116, kLayerArpVelocities = 132; // 16 steps each
constexpr int32_t kLayerLfoFades = 148;  // 6 pairs
constexpr int32_t kLayerAmpMore = 160;   // 2 bytes
constexpr int32_t kLayerPickMode = 162;

// Pattern records of the old arpeggiator and trance-gate preset files.
constexpr int32_t kArpPatternBytes = 40;   // 6 settings, 2 unused, 16 codes, 16 velocities
constexpr int32_t kArpPatternCodes = 8, kArpPatternVelocities = 24;
constexpr int32_t kArpPatternStrum = 40;   // a byte after the record, when the file has one
constexpr int32_t kGatePatternBytes = 16;  // 7 settings, 1 unused, two 32-bit pattern words
constexpr int32_t kGatePatternLength = 5, kGatePatternWidth = 6, kGatePatternBits = 8;

constexpr int32_t kPatternSteps = 16;

constexpr int32_t oscBase(int slot) { return kOscBase + kOscStride * slot; }
constexpr int32_t layerBase(int layer) { return kLayerBase + kLayerStride * layer; }

static_assert(layerBase(4) == kPresetVolume);
static_assert(oscBase(4) == kLayerBase);

} // namespace orvan::legacy
