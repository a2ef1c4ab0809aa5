#pragma once

#include "engine/aggregates/OscillatorSlot.h"

#include <cstdint>

namespace orvan {

class Catalog;

constexpr int kSampleSlots = 4;
constexpr int32_t kSampleCatalogType = 17; // a file one folder below the sample library

// Where the oscillator slots find their sample sets, and whom they tell how far loading got.
struct SampleSetSource {
    const char* samplesFolder = "";  // the sample library, ending with "/"
    Catalog* catalog = nullptr;      // the library's names "Folder/Set"
    int32_t programVersion = 0;      // expansions that need a newer program are refused
    void (*progress)(void* context, int32_t slot, float fraction) = nullptr;
    void* progressContext = nullptr;
};

// What failed while loading: 0 nothing, 1 a set or its file is missing, 2 its expansion is not
// installed, 3 that expansion needs a newer program.
struct SampleLoadErrors {
    static constexpr int32_t kMissingSet = 1;
    static constexpr int32_t kUnknownExpansion = 2;
    static constexpr int32_t kExpansionTooNew = 3;

    int32_t sampleLoadError = 0;
    char missingExpansionName[64] = {};
    int32_t missingExpansionCount = 0;
};

// Loads the source that name (a preset's reference, "OSC/Waveform" or "Folder/Set", at most
// 32 characters) gives slot: a waveform, a set shared with another slot of the same name, or
// the set's file. Legacy names are rewritten in name itself. Returns false when the set or its
// expansion is missing (recorded in errors), true when loaded or intentionally empty.
bool loadSlotSampleSet(OscillatorSlot (&slots)[kSampleSlots], int32_t slot, char* name, const SampleSetSource& source,
                       SampleLoadErrors& errors);
// Frees the slot's sample block unless another slot still uses it, and clears the slot.
void unloadSlotSampleSet(OscillatorSlot (&slots)[kSampleSlots], int32_t slot);
// How many of the slots hold a set of this name (compared case-insensitively).
int32_t countSampleSetUsers(const OscillatorSlot (&slots)[kSampleSlots], const char* name);
// The slot has a set or a waveform.
bool slotHasSource(const OscillatorSlot& slot);

} // namespace orvan
