#pragma once

#include <cstdint>

namespace orvan {

// How a parameter's value is shown to the host and the editor.
enum class ParameterDisplayKind : int32_t {
    Integer = 0,    // "%d" of the integer value
    TrueFalse = 1,  // "true" / "false"
    YesNo = 2,      // "yes" / "no"
    EnabledBypass = 3, // "enabled" / "bypass"
    Empty = 4,
    Percent = 5,    // "%d%%"
    Fraction = 6,   // "%.2f"
};

constexpr int32_t kNoController = 255;
constexpr int32_t kNoRecordOffset = -1;

// A row of a static parameter table; a row whose name is null ends the table.
struct ParameterInfo {
    const char* name;
    const char* shortName; // at most 7 characters
    int32_t controller;    // kNoController for none
    int32_t minimum;
    int32_t maximum;
    ParameterDisplayKind displayKind;
    int32_t recordOffset; // of the record byte the parameter mirrors; kNoRecordOffset for none
};

} // namespace orvan
