#pragma once

#include "engine/preset/PresetTypes.h"
#include "engine/synth/ModDestination.h"

#include <cstdint>

namespace orvan {

// How an insert slot's type-block byte becomes a unit parameter.
enum class InsertMapping : uint8_t {
    kUnit,      // byte / 127
    kPlain,     // the byte's integer value
    kSteps,     // (byte - 1) / 15
    kSquare,    // (byte / 127)^2
    kBipolar,   // (byte / 127 + 1) / 2
};

// One parameter written when a preset is applied: unit parameter <- type-block byte.
struct InsertParam {
    EffectType type;
    int8_t parameter;
    int8_t byte;
    InsertMapping mapping;
};

// Master insert slots, at every block: clamp01(byte / 127 + sum of the slot's destination),
// or bipolar(...) where marked.
struct ModulatedInsertParam {
    EffectType type;
    int8_t parameter;
    int8_t byte;
    bool bipolar;
    uint8_t destination[2]; // slot 0, slot 1
};

namespace insert_tables {

using T = EffectType;
using M = InsertMapping;

// Rows: effect type, the unit's parameter number, the type-block byte (kEffectValue1 = 2 on).
// Layer insert slots: every parameter the slot's unit takes from the preset.
inline constexpr InsertParam kLayerInsertParams[] = {
    {T::kChorus, 9, 2, M::kUnit}, {T::kChorus, 10, 3, M::kUnit}, {T::kChorus, 11, 4, M::kUnit}, {T::kChorus, 13, 5, M::kUnit},
    {T::kFlanger, 9, 2, M::kUnit}, {T::kFlanger, 10, 3, M::kUnit}, {T::kFlanger, 11, 4, M::kUnit}, {T::kFlanger, 12, 5, M::kUnit},
    {T::kPhaser, 8, 2, M::kUnit}, {T::kPhaser, 7, 3, M::kUnit}, {T::kPhaser, 9, 4, M::kUnit},
    {T::kEnsemble, 9, 2, M::kUnit}, {T::kEnsemble, 10, 3, M::kUnit}, {T::kEnsemble, 11, 4, M::kUnit}, {T::kEnsemble, 13, 5, M::kUnit},
    {T::kDegrader, 1, 3, M::kUnit}, {T::kDegrader, 3, 4, M::kUnit}, {T::kDegrader, 4, 5, M::kUnit},
    {T::kDistortion, 1, 3, M::kUnit}, {T::kDistortion, 3, 4, M::kUnit},
    {T::kAnalogPhaser, 0, 2, M::kUnit}, {T::kAnalogPhaser, 1, 3, M::kSteps}, {T::kAnalogPhaser, 2, 4, M::kUnit}, {T::kAnalogPhaser, 3, 5, M::kUnit},
    {T::kAnalogPhaser, 4, 6, M::kSquare}, {T::kAnalogPhaser, 5, 7, M::kBipolar}, {T::kAnalogPhaser, 6, 8, M::kUnit},
    {T::kStereoEnhancer, 0, 2, M::kBipolar}, {T::kStereoEnhancer, 1, 3, M::kBipolar}, {T::kStereoEnhancer, 2, 4, M::kSquare}, {T::kStereoEnhancer, 3, 5, M::kSquare},
    {T::kRingMod, 0, 2, M::kUnit}, {T::kRingMod, 1, 3, M::kUnit}, {T::kRingMod, 2, 4, M::kUnit}, {T::kRingMod, 3, 5, M::kUnit},
    {T::kGate, 0, 2, M::kUnit}, {T::kGate, 1, 3, M::kUnit}, {T::kGate, 2, 4, M::kUnit}, {T::kGate, 3, 5, M::kUnit},
    {T::kGate, 4, 6, M::kUnit}, {T::kGate, 5, 7, M::kUnit}, {T::kGate, 6, 8, M::kPlain}, {T::kGate, 7, 9, M::kUnit},
    {T::kCompressor, 0, 2, M::kUnit}, {T::kCompressor, 1, 3, M::kUnit}, {T::kCompressor, 2, 4, M::kUnit}, {T::kCompressor, 3, 5, M::kUnit},
    {T::kCompressor, 4, 6, M::kUnit}, {T::kCompressor, 5, 7, M::kUnit}, {T::kCompressor, 6, 8, M::kUnit},
};

// Master insert slots: the parameters that are not modulated at every block.
inline constexpr InsertParam kMasterInsertParams[] = {
    {T::kChorus, 9, 2, M::kUnit}, {T::kChorus, 11, 4, M::kUnit}, {T::kChorus, 13, 5, M::kUnit},
    {T::kFlanger, 9, 2, M::kUnit},
    {T::kPhaser, 7, 3, M::kUnit}, {T::kPhaser, 9, 4, M::kUnit},
    {T::kEnsemble, 9, 2, M::kUnit}, {T::kEnsemble, 10, 3, M::kUnit}, {T::kEnsemble, 11, 4, M::kUnit}, {T::kEnsemble, 13, 5, M::kUnit},
    {T::kDegrader, 4, 5, M::kUnit},
    {T::kAnalogPhaser, 1, 3, M::kSteps}, {T::kAnalogPhaser, 3, 5, M::kUnit}, {T::kAnalogPhaser, 4, 6, M::kSquare}, {T::kAnalogPhaser, 6, 8, M::kUnit},
    {T::kStereoEnhancer, 2, 4, M::kSquare}, {T::kStereoEnhancer, 3, 5, M::kSquare},
    {T::kRingMod, 0, 2, M::kUnit}, {T::kRingMod, 1, 3, M::kUnit}, {T::kRingMod, 2, 4, M::kUnit}, {T::kRingMod, 3, 5, M::kUnit},
    {T::kGate, 0, 2, M::kUnit}, {T::kGate, 1, 3, M::kUnit}, {T::kGate, 2, 4, M::kUnit}, {T::kGate, 3, 5, M::kUnit},
    {T::kGate, 4, 6, M::kUnit}, {T::kGate, 5, 7, M::kUnit}, {T::kGate, 6, 8, M::kUnit}, {T::kGate, 7, 9, M::kUnit},
    {T::kCompressor, 0, 2, M::kUnit}, {T::kCompressor, 1, 3, M::kUnit}, {T::kCompressor, 2, 4, M::kUnit}, {T::kCompressor, 3, 5, M::kUnit},
    {T::kCompressor, 4, 6, M::kUnit}, {T::kCompressor, 5, 7, M::kUnit}, {T::kCompressor, 6, 8, M::kUnit},
};

// Master insert slots, at every block.
inline constexpr ModulatedInsertParam kMasterModulatedParams[] = {
    {T::kChorus, 10, 3, false, {66, 67}},
    {T::kFlanger, 10, 3, false, {60, 61}}, {T::kFlanger, 11, 4, false, {62, 63}}, {T::kFlanger, 12, 5, false, {40, 48}},
    {T::kPhaser, 8, 2, false, {64, 65}},
    {T::kDegrader, 2, 2, false, {34, 49}}, {T::kDegrader, 1, 3, false, {35, 50}}, {T::kDegrader, 3, 4, false, {39, 51}},
    {T::kDistortion, 2, 2, false, {36, 52}}, {T::kDistortion, 1, 3, false, {37, 53}}, {T::kDistortion, 3, 4, false, {38, 54}},
    {T::kAnalogPhaser, 0, 2, false, {41, 55}}, {T::kAnalogPhaser, 2, 4, false, {42, 56}}, {T::kAnalogPhaser, 5, 7, true, {43, 57}},
    {T::kStereoEnhancer, 0, 2, true, {44, 58}}, {T::kStereoEnhancer, 1, 3, true, {45, 59}},
    {T::kRingMod, 0, 2, false, {94, 98}}, {T::kRingMod, 1, 3, false, {95, 99}}, {T::kRingMod, 2, 4, false, {96, 100}}, {T::kRingMod, 3, 5, false, {97, 101}},
    {T::kGate, 0, 2, false, {103, 108}}, {T::kGate, 3, 5, false, {104, 109}}, {T::kGate, 4, 6, false, {105, 110}}, {T::kGate, 5, 7, false, {106, 111}},
    {T::kGate, 7, 9, false, {107, 112}},
    {T::kCompressor, 4, 6, false, {113, 114}},
};

} // namespace insert_tables

using insert_tables::kLayerInsertParams;
using insert_tables::kMasterInsertParams;
using insert_tables::kMasterModulatedParams;

// Dry and wet destinations of the master slots (types 0..6 only).
inline constexpr uint8_t kMasterDryWetDestinations[2][2] = {{dest::kMasterInsert0Dry, dest::kMasterInsert0Wet}, {46, 47}};
// Types whose dry and wet gains come from the slot's first two type-block bytes.
constexpr int kLastDryWetType = static_cast<int>(EffectType::kAnalogPhaser);

} // namespace orvan
