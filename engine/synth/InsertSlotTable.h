/*
 * Holds the constant tables that tie the preset bytes of an insert effect to the parameters of the
 * unit that plays it. Rows are keyed by effect type, so one table serves many effects. When a
 * preset is applied, layer and master slots draw on separate tables, and InsertMapping says how
 * the byte becomes a parameter value. Master slots also have rows for every block, where the slot
 * number picks the modulation destination added to the byte. Dry and wet gains have their own
 * table, indexed by slot and then dry before wet, for types up to kLastDryWetType.
 */
#pragma once

#include "engine/aggregates/EffectSlot.h"
#include "engine/preset/PresetTypes.h"
#include "engine/synth/ModDestination.h"

#include <cstdint>

namespace orvan {

// How an insert slot's type-block byte becomes a unit parameter.
enum class InsertMapping : uint8_t {
    // Bytes 0 and 127 land exactly on 0 and 1, and 64 gives 0.504. A negative byte would fall
    // below 0, so signed settings use kBipolar instead.
    kUnit,      // byte / 127
    // Serves the layer gate's invert byte, a switch rather than an amount: 1 has to arrive as 1,
    // where kUnit would make it 0.008.
    kPlain,     // the byte's integer value
    // Serves the analog phaser's stages, a count that starts at 1: byte 1 gives 0, 8 gives 0.467
    // and 16 gives 1. A byte of 0 would give -0.067, so the byte has to lie in 1 to 16.
    kSteps,     // (byte - 1) / 15
    // Gives finer control at the low end, for the analog phaser's rate and the enhancer's band
    // edges: byte 64 gives 0.254 rather than 0.504, while 0 and 127 still reach 0 and 1. Squaring
    // drops the sign of a negative byte.
    kSquare,    // (byte / 127)^2
    // For signed bytes whose neutral setting is 0: -127 gives 0, 0 gives 0.5 and 127 gives 1.
    kBipolar,   // (byte / 127 + 1) / 2
};

// One parameter written when a preset is applied: unit parameter <- type-block byte.
struct InsertParam {
    // Types that share a unit still need rows of their own, because the same byte can drive
    // different parameters: byte 5 is the phase offset for the chorus and ensemble, but the
    // feedback for the flanger.
    EffectType type;
    // An index into the parameters of the unit serving the type, so it means nothing without the
    // type. The ring modulator's rows, for example, use FrequencyShifter's numbers.
    int8_t parameter;
    // Counted within the block of the row's own type, so different types reuse the same numbers;
    // the rows here use 2 to 9.
    int8_t byte;
    // Chosen per row rather than per unit, since one unit can mix them: the layer rows of the
    // analog phaser use kUnit, kSteps, kSquare and kBipolar.
    InsertMapping mapping;
};

// Master insert slots, at every block: clamp01(byte / 127 + sum of the slot's destination),
// or bipolar(...) where marked.
struct ModulatedInsertParam {
    // A type may have several rows or none; the ensemble has none here, so this table modulates
    // nothing for it.
    EffectType type;
    // Numbered as in InsertParam, by the unit that serves the type.
    int8_t parameter;
    // The unmodulated base value. Byte 64 with a destination sum of 0.25 gives 0.754; with a sum
    // of 0.6 it would reach 1.104 and is clamped to 1.
    int8_t byte;
    // Set for the analog phaser's feedback and the enhancer's width and gain, the same three that
    // the layer table maps with kBipolar. Clamping their byte to 0..1 like the others would
    // flatten its whole negative half to 0.
    bool bipolar;
    // One destination per slot, so the same effect loaded in both slots is modulated separately.
    // The order matters: swapped entries would let each slot follow the other's modulation.
    // Destination numbers have to fit in 0 to 255; a larger constant in the table's braces does
    // not compile.
    uint8_t destination[2]; // slot 0, slot 1
};

namespace insert_tables {

using T = EffectType;
using M = InsertMapping;

// Rows: effect type, the parameter of the unit serving it (EffectSlot::unitFor), the type-block
// byte (kEffectValue1 = 2 on).
// Layer insert slots: every parameter the slot's unit takes from the preset.
inline constexpr InsertParam kLayerInsertParams[] = {
    {T::kChorus, Chorus::kBothDelays, 2, M::kUnit}, {T::kChorus, Chorus::kBothRates, 3, M::kUnit},
    {T::kChorus, Chorus::kBothDepths, 4, M::kUnit}, {T::kChorus, Chorus::kPhaseOffset, 5, M::kUnit},
    {T::kFlanger, Chorus::kBothDelays, 2, M::kUnit}, {T::kFlanger, Chorus::kBothRates, 3, M::kUnit},
    {T::kFlanger, Chorus::kBothDepths, 4, M::kUnit}, {T::kFlanger, Chorus::kBothFeedbacks, 5, M::kUnit},
    {T::kPhaser, Phaser::kBothRates, 2, M::kUnit}, {T::kPhaser, Phaser::kBothAmounts, 3, M::kUnit},
    {T::kPhaser, Phaser::kBothFeedbacks, 4, M::kUnit},
    {T::kEnsemble, Chorus::kBothDelays, 2, M::kUnit}, {T::kEnsemble, Chorus::kBothRates, 3, M::kUnit},
    {T::kEnsemble, Chorus::kBothDepths, 4, M::kUnit}, {T::kEnsemble, Chorus::kPhaseOffset, 5, M::kUnit},
    {T::kDegrader, Degrader::kBitDepth, 3, M::kUnit}, {T::kDegrader, Degrader::kClip, 4, M::kUnit},
    {T::kDegrader, Degrader::kSmoothing, 5, M::kUnit},
    {T::kDistortion, Distortion::kDrive, 3, M::kUnit}, {T::kDistortion, Distortion::kLevel, 4, M::kUnit},
    {T::kAnalogPhaser, AnalogPhaser::kCutoff, 2, M::kUnit}, {T::kAnalogPhaser, AnalogPhaser::kStages, 3, M::kSteps},
    {T::kAnalogPhaser, AnalogPhaser::kSweepLow, 4, M::kUnit}, {T::kAnalogPhaser, AnalogPhaser::kSweepHigh, 5, M::kUnit},
    {T::kAnalogPhaser, AnalogPhaser::kRate, 6, M::kSquare}, {T::kAnalogPhaser, AnalogPhaser::kFeedback, 7, M::kBipolar},
    {T::kAnalogPhaser, AnalogPhaser::kStereoPhase, 8, M::kUnit},
    {T::kStereoEnhancer, StereoEnhancer::kWidth, 2, M::kBipolar},
    {T::kStereoEnhancer, StereoEnhancer::kGain, 3, M::kBipolar},
    {T::kStereoEnhancer, StereoEnhancer::kLowEdge, 4, M::kSquare},
    {T::kStereoEnhancer, StereoEnhancer::kHighEdge, 5, M::kSquare},
    {T::kRingMod, FrequencyShifter::kDepth, 2, M::kUnit}, {T::kRingMod, FrequencyShifter::kFrequency, 3, M::kUnit},
    {T::kRingMod, FrequencyShifter::kOffset, 4, M::kUnit}, {T::kRingMod, FrequencyShifter::kShape, 5, M::kUnit},
    {T::kGate, Gate::kOn, 2, M::kUnit}, {T::kGate, Gate::kOff, 3, M::kUnit}, {T::kGate, Gate::kHold, 4, M::kUnit},
    {T::kGate, Gate::kFloor, 5, M::kUnit},
    {T::kGate, Gate::kAttack, 6, M::kUnit}, {T::kGate, Gate::kRelease, 7, M::kUnit},
    {T::kGate, Gate::kInvert, 8, M::kPlain}, {T::kGate, Gate::kGain, 9, M::kUnit},
    {T::kCompressor, Compressor::kThreshold, 2, M::kUnit}, {T::kCompressor, Compressor::kAttack, 3, M::kUnit},
    {T::kCompressor, Compressor::kRelease, 4, M::kUnit}, {T::kCompressor, Compressor::kGain, 5, M::kUnit},
    {T::kCompressor, Compressor::kRatio, 6, M::kUnit}, {T::kCompressor, Compressor::kLow, 7, M::kUnit},
    {T::kCompressor, Compressor::kHigh, 8, M::kUnit},
};

// Master insert slots: the parameters that are not modulated at every block.
inline constexpr InsertParam kMasterInsertParams[] = {
    {T::kChorus, Chorus::kBothDelays, 2, M::kUnit}, {T::kChorus, Chorus::kBothDepths, 4, M::kUnit},
    {T::kChorus, Chorus::kPhaseOffset, 5, M::kUnit},
    {T::kFlanger, Chorus::kBothDelays, 2, M::kUnit},
    {T::kPhaser, Phaser::kBothAmounts, 3, M::kUnit}, {T::kPhaser, Phaser::kBothFeedbacks, 4, M::kUnit},
    {T::kEnsemble, Chorus::kBothDelays, 2, M::kUnit}, {T::kEnsemble, Chorus::kBothRates, 3, M::kUnit},
    {T::kEnsemble, Chorus::kBothDepths, 4, M::kUnit}, {T::kEnsemble, Chorus::kPhaseOffset, 5, M::kUnit},
    {T::kDegrader, Degrader::kSmoothing, 5, M::kUnit},
    {T::kAnalogPhaser, AnalogPhaser::kStages, 3, M::kSteps}, {T::kAnalogPhaser, AnalogPhaser::kSweepHigh, 5, M::kUnit},
    {T::kAnalogPhaser, AnalogPhaser::kRate, 6, M::kSquare}, {T::kAnalogPhaser, AnalogPhaser::kStereoPhase, 8, M::kUnit},
    {T::kStereoEnhancer, StereoEnhancer::kLowEdge, 4, M::kSquare},
    {T::kStereoEnhancer, StereoEnhancer::kHighEdge, 5, M::kSquare},
    {T::kRingMod, FrequencyShifter::kDepth, 2, M::kUnit}, {T::kRingMod, FrequencyShifter::kFrequency, 3, M::kUnit},
    {T::kRingMod, FrequencyShifter::kOffset, 4, M::kUnit}, {T::kRingMod, FrequencyShifter::kShape, 5, M::kUnit},
    {T::kGate, Gate::kOn, 2, M::kUnit}, {T::kGate, Gate::kOff, 3, M::kUnit}, {T::kGate, Gate::kHold, 4, M::kUnit},
    {T::kGate, Gate::kFloor, 5, M::kUnit},
    {T::kGate, Gate::kAttack, 6, M::kUnit}, {T::kGate, Gate::kRelease, 7, M::kUnit},
    {T::kGate, Gate::kInvert, 8, M::kUnit}, {T::kGate, Gate::kGain, 9, M::kUnit},
    {T::kCompressor, Compressor::kThreshold, 2, M::kUnit}, {T::kCompressor, Compressor::kAttack, 3, M::kUnit},
    {T::kCompressor, Compressor::kRelease, 4, M::kUnit}, {T::kCompressor, Compressor::kGain, 5, M::kUnit},
    {T::kCompressor, Compressor::kRatio, 6, M::kUnit}, {T::kCompressor, Compressor::kLow, 7, M::kUnit},
    {T::kCompressor, Compressor::kHigh, 8, M::kUnit},
};

// Master insert slots, at every block.
inline constexpr ModulatedInsertParam kMasterModulatedParams[] = {
    {T::kChorus, Chorus::kBothRates, 3, false, {dest::kMasterChorusRate0, dest::kMasterChorusRate1}},
    {T::kFlanger, Chorus::kBothRates, 3, false, {dest::kMasterFlangerRate0, dest::kMasterFlangerRate1}},
    {T::kFlanger, Chorus::kBothDepths, 4, false, {dest::kMasterFlangerDepth0, dest::kMasterFlangerDepth1}},
    {T::kFlanger, Chorus::kBothFeedbacks, 5, false, {dest::kMasterFlangerFeedback0, dest::kMasterFlangerFeedback1}},
    {T::kPhaser, Phaser::kBothRates, 2, false, {dest::kMasterPhaserRate0, dest::kMasterPhaserRate1}},
    {T::kDegrader, Degrader::kRate, 2, false, {dest::kMasterDegraderRate0, dest::kMasterDegraderRate1}},
    {T::kDegrader, Degrader::kBitDepth, 3, false, {dest::kMasterDegraderBitDepth0, dest::kMasterDegraderBitDepth1}},
    {T::kDegrader, Degrader::kClip, 4, false, {dest::kMasterDegraderClip0, dest::kMasterDegraderClip1}},
    {T::kDistortion, Distortion::kTone, 2, false, {dest::kMasterDistortionTone0, dest::kMasterDistortionTone1}},
    {T::kDistortion, Distortion::kDrive, 3, false, {dest::kMasterDistortionDrive0, dest::kMasterDistortionDrive1}},
    {T::kDistortion, Distortion::kLevel, 4, false, {dest::kMasterDistortionLevel0, dest::kMasterDistortionLevel1}},
    {T::kAnalogPhaser, AnalogPhaser::kCutoff, 2, false, {dest::kMasterAnalogPhaserCutoff0, dest::kMasterAnalogPhaserCutoff1}},
    {T::kAnalogPhaser, AnalogPhaser::kSweepLow, 4, false, {dest::kMasterAnalogPhaserSweepLow0, dest::kMasterAnalogPhaserSweepLow1}},
    {T::kAnalogPhaser, AnalogPhaser::kFeedback, 7, true, {dest::kMasterAnalogPhaserFeedback0, dest::kMasterAnalogPhaserFeedback1}},
    {T::kStereoEnhancer, StereoEnhancer::kWidth, 2, true, {dest::kMasterEnhancerWidth0, dest::kMasterEnhancerWidth1}},
    {T::kStereoEnhancer, StereoEnhancer::kGain, 3, true, {dest::kMasterEnhancerGain0, dest::kMasterEnhancerGain1}},
    {T::kRingMod, FrequencyShifter::kDepth, 2, false, {dest::kMasterRingModDepth0, dest::kMasterRingModDepth1}},
    {T::kRingMod, FrequencyShifter::kFrequency, 3, false, {dest::kMasterRingModFrequency0, dest::kMasterRingModFrequency1}},
    {T::kRingMod, FrequencyShifter::kOffset, 4, false, {dest::kMasterRingModOffset0, dest::kMasterRingModOffset1}},
    {T::kRingMod, FrequencyShifter::kShape, 5, false, {dest::kMasterRingModShape0, dest::kMasterRingModShape1}},
    {T::kGate, Gate::kOn, 2, false, {dest::kMasterGateOn0, dest::kMasterGateOn1}},
    {T::kGate, Gate::kFloor, 5, false, {dest::kMasterGateFloor0, dest::kMasterGateFloor1}},
    {T::kGate, Gate::kAttack, 6, false, {dest::kMasterGateAttack0, dest::kMasterGateAttack1}},
    {T::kGate, Gate::kRelease, 7, false, {dest::kMasterGateRelease0, dest::kMasterGateRelease1}},
    {T::kGate, Gate::kGain, 9, false, {dest::kMasterGateGain0, dest::kMasterGateGain1}},
    {T::kCompressor, Compressor::kRatio, 6, false, {dest::kMasterCompressorRatio0, dest::kMasterCompressorRatio1}},
};

} // namespace insert_tables

using insert_tables::kLayerInsertParams;
using insert_tables::kMasterInsertParams;
using insert_tables::kMasterModulatedParams;

// Dry and wet destinations of the master slots (types 0..6 only).
inline constexpr uint8_t kMasterDryWetDestinations[2][2] = {
    {dest::kMasterInsert0Dry, dest::kMasterInsert0Wet}, {dest::kMasterInsert1Dry, dest::kMasterInsert1Wet}};
// Types whose dry and wet gains come from the slot's first two type-block bytes.
constexpr int kLastDryWetType = static_cast<int>(EffectType::kAnalogPhaser);

} // namespace orvan
