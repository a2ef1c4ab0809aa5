#pragma once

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
    int8_t type;
    int8_t parameter;
    int8_t byte;
    InsertMapping mapping;
};

// Layer insert slots: every parameter the slot's unit takes from the preset.
inline constexpr InsertParam kLayerInsertParams[] = {
    {0, 9, 2, InsertMapping::kUnit}, {0, 10, 3, InsertMapping::kUnit}, {0, 11, 4, InsertMapping::kUnit}, {0, 13, 5, InsertMapping::kUnit},
    {1, 9, 2, InsertMapping::kUnit}, {1, 10, 3, InsertMapping::kUnit}, {1, 11, 4, InsertMapping::kUnit}, {1, 12, 5, InsertMapping::kUnit},
    {2, 8, 2, InsertMapping::kUnit}, {2, 7, 3, InsertMapping::kUnit}, {2, 9, 4, InsertMapping::kUnit},
    {3, 9, 2, InsertMapping::kUnit}, {3, 10, 3, InsertMapping::kUnit}, {3, 11, 4, InsertMapping::kUnit}, {3, 13, 5, InsertMapping::kUnit},
    {4, 1, 3, InsertMapping::kUnit}, {4, 3, 4, InsertMapping::kUnit}, {4, 4, 5, InsertMapping::kUnit},
    {5, 1, 3, InsertMapping::kUnit}, {5, 3, 4, InsertMapping::kUnit},
    {6, 0, 2, InsertMapping::kUnit}, {6, 1, 3, InsertMapping::kSteps}, {6, 2, 4, InsertMapping::kUnit}, {6, 3, 5, InsertMapping::kUnit},
    {6, 4, 6, InsertMapping::kSquare}, {6, 5, 7, InsertMapping::kBipolar}, {6, 6, 8, InsertMapping::kUnit},
    {7, 0, 2, InsertMapping::kBipolar}, {7, 1, 3, InsertMapping::kBipolar}, {7, 2, 4, InsertMapping::kSquare}, {7, 3, 5, InsertMapping::kSquare},
    {8, 0, 2, InsertMapping::kUnit}, {8, 1, 3, InsertMapping::kUnit}, {8, 2, 4, InsertMapping::kUnit}, {8, 3, 5, InsertMapping::kUnit},
    {9, 0, 2, InsertMapping::kUnit}, {9, 1, 3, InsertMapping::kUnit}, {9, 2, 4, InsertMapping::kUnit}, {9, 3, 5, InsertMapping::kUnit},
    {9, 4, 6, InsertMapping::kUnit}, {9, 5, 7, InsertMapping::kUnit}, {9, 6, 8, InsertMapping::kPlain}, {9, 7, 9, InsertMapping::kUnit},
    {10, 0, 2, InsertMapping::kUnit}, {10, 1, 3, InsertMapping::kUnit}, {10, 2, 4, InsertMapping::kUnit}, {10, 3, 5, InsertMapping::kUnit},
    {10, 4, 6, InsertMapping::kUnit}, {10, 5, 7, InsertMapping::kUnit}, {10, 6, 8, InsertMapping::kUnit},
};

// Master insert slots: the parameters that are not modulated at every block.
inline constexpr InsertParam kMasterInsertParams[] = {
    {0, 9, 2, InsertMapping::kUnit}, {0, 11, 4, InsertMapping::kUnit}, {0, 13, 5, InsertMapping::kUnit},
    {1, 9, 2, InsertMapping::kUnit},
    {2, 7, 3, InsertMapping::kUnit}, {2, 9, 4, InsertMapping::kUnit},
    {3, 9, 2, InsertMapping::kUnit}, {3, 10, 3, InsertMapping::kUnit}, {3, 11, 4, InsertMapping::kUnit}, {3, 13, 5, InsertMapping::kUnit},
    {4, 4, 5, InsertMapping::kUnit},
    {6, 1, 3, InsertMapping::kSteps}, {6, 3, 5, InsertMapping::kUnit}, {6, 4, 6, InsertMapping::kSquare}, {6, 6, 8, InsertMapping::kUnit},
    {7, 2, 4, InsertMapping::kSquare}, {7, 3, 5, InsertMapping::kSquare},
    {8, 0, 2, InsertMapping::kUnit}, {8, 1, 3, InsertMapping::kUnit}, {8, 2, 4, InsertMapping::kUnit}, {8, 3, 5, InsertMapping::kUnit},
    {9, 0, 2, InsertMapping::kUnit}, {9, 1, 3, InsertMapping::kUnit}, {9, 2, 4, InsertMapping::kUnit}, {9, 3, 5, InsertMapping::kUnit},
    {9, 4, 6, InsertMapping::kUnit}, {9, 5, 7, InsertMapping::kUnit}, {9, 6, 8, InsertMapping::kUnit}, {9, 7, 9, InsertMapping::kUnit},
    {10, 0, 2, InsertMapping::kUnit}, {10, 1, 3, InsertMapping::kUnit}, {10, 2, 4, InsertMapping::kUnit}, {10, 3, 5, InsertMapping::kUnit},
    {10, 4, 6, InsertMapping::kUnit}, {10, 5, 7, InsertMapping::kUnit}, {10, 6, 8, InsertMapping::kUnit},
};

// Master insert slots, at every block: clamp01(byte / 127 + sum of the slot's destination),
// or bipolar(...) where marked.
struct ModulatedInsertParam {
    int8_t type;
    int8_t parameter;
    int8_t byte;
    bool bipolar;
    uint8_t destination[2]; // slot 0, slot 1
};

inline constexpr ModulatedInsertParam kMasterModulatedParams[] = {
    {0, 10, 3, false, {66, 67}},
    {1, 10, 3, false, {60, 61}}, {1, 11, 4, false, {62, 63}}, {1, 12, 5, false, {40, 48}},
    {2, 8, 2, false, {64, 65}},
    {4, 2, 2, false, {34, 49}}, {4, 1, 3, false, {35, 50}}, {4, 3, 4, false, {39, 51}},
    {5, 2, 2, false, {36, 52}}, {5, 1, 3, false, {37, 53}}, {5, 3, 4, false, {38, 54}},
    {6, 0, 2, false, {41, 55}}, {6, 2, 4, false, {42, 56}}, {6, 5, 7, true, {43, 57}},
    {7, 0, 2, true, {44, 58}}, {7, 1, 3, true, {45, 59}},
    {8, 0, 2, false, {94, 98}}, {8, 1, 3, false, {95, 99}}, {8, 2, 4, false, {96, 100}}, {8, 3, 5, false, {97, 101}},
    {9, 0, 2, false, {103, 108}}, {9, 3, 5, false, {104, 109}}, {9, 4, 6, false, {105, 110}}, {9, 5, 7, false, {106, 111}},
    {9, 7, 9, false, {107, 112}},
    {10, 4, 6, false, {113, 114}},
};

// Dry and wet destinations of the master slots (types 0..6 only).
inline constexpr uint8_t kMasterDryWetDestinations[2][2] = {{27, 28}, {46, 47}};
// Types whose dry and wet gains come from the slot's first two type-block bytes.
constexpr int kLastDryWetType = 6;

} // namespace orvan
