#pragma once

// The product's 36 host parameters: the static table, the preset-record bytes the first 28
// mirror, and the conversions between a parameter's normalised value, its integer and its text.

#include "plugin/ParameterInfo.h"

#include <cstddef>
#include <cstdint>

namespace orvan {

constexpr int32_t kProductParameterCount = 36;
constexpr int32_t kBoundParameterCount = 28; // the rest are modulation sources for the matrix

// 36 rows and the terminating row with a null name.
extern const ParameterInfo parameterTable[kProductParameterCount + 1];

// Offset in the preset record of the signed byte parameter index mirrors; -1 when unbound.
int32_t boundParameterOffset(int32_t index);

// A host value limited to 0..1; anything else (NaN included) would wrap the bound byte.
float clampParameterValue(float value);

// trunc(value * (range + 0.99999)) + minimum: every integer gets an equal share of 0..1, so
// 0.5 in 0..127 is 63 and 1.0 is 127.
int32_t quantizeParameter(float value, float range, int32_t minimum);
// (integer - minimum) / range, 0 for an empty range.
float normalizeParameter(int32_t integer, float range, int32_t minimum);

// The parameter's text by its display kind: the integer for kind 0, the first word of a pair
// when the integer is not 0, a percentage or two decimals of the value; empty otherwise.
void formatParameterValue(ParameterDisplayKind kind, int32_t integer, float value, char* text, size_t capacity);

// Kinds the host sees as switches.
constexpr bool isSwitchKind(ParameterDisplayKind kind)
{
    return kind == ParameterDisplayKind::TrueFalse || kind == ParameterDisplayKind::YesNo ||
           kind == ParameterDisplayKind::EnabledBypass;
}

} // namespace orvan
