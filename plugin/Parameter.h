#pragma once

#include "plugin/ParameterInfo.h"

#include <cstdint>

namespace orvan {

// Storage of the program variable a parameter mirrors.
enum class ParameterStorage : int32_t { Float = 0, Int8 = 1, Int16 = 2, Int32 = 3 };

// The run-time state of one host parameter, built from its table row.
struct Parameter {
    int8_t controller = -1; // MIDI controller number, negative for none
    int32_t minimum = 0;
    ParameterDisplayKind displayKind = ParameterDisplayKind::Integer;
    float range = 0.0f; // maximum - minimum
    ParameterStorage storage = ParameterStorage::Float;
    void* variable = nullptr; // the bound program variable, null when unbound
    float value = 0.0f;       // normalised 0..1
};

} // namespace orvan
