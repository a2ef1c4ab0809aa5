#pragma once

#include "plugin/ParameterInfo.h"

#include <cstdint>

namespace orvan {

// The static facts a plug-in hands its synth base: I/O, identity, version, control rate,
// floating-point set-up and voice capacity.
struct PluginDescription {
    int32_t numInputs;
    int32_t numOutputs;
    int32_t blockMultiplier;
    int32_t numPrograms;
    const ParameterInfo* parameters; // ends with a row whose name is null
    uint8_t isSynth;
    uint8_t useIdleTimer;
    uint8_t outputMeters;
    char uniqueID[4];
    const char* vendor;
    const char* product;
    const char* shortProduct;
    uint32_t version;   // major, minor, patch, build: one byte each, most significant first
    float controlRate;  // ticks per second; below 1 a fraction of a 4-beat bar
    int32_t x87Precision; // 0 24-bit, 1 53-bit, 2 64-bit
    uint8_t x87Truncate;
    float dcCorner;     // Hz
    int32_t voiceCapacity;
};

// The description of this product.
extern const PluginDescription productDescription;

} // namespace orvan
