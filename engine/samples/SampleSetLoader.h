#pragma once

#include "engine/samples/SampleSet.h"

#include <cstdint>

namespace orvan {

class File;

enum class SampleLoadResult {
    Loaded,      // zones decoded (some may be empty)
    Unreadable,  // missing, too short, or headers that cannot describe the file
    OutOfMemory, // the set plays nothing
};

// Progress callback: fraction of the set decoded so far, below 1 (the caller reports the end).
using SampleLoadProgress = void (*)(void* context, float fraction);

// Reads an open ".ors" file into set: validates every header against the file before any
// allocation, decodes each channel block into one shared sample block with its guard
// samples, and builds the key map. The set must be empty; on failure it stays empty.
SampleLoadResult loadSampleFile(File& file, SampleSet& set, SampleLoadProgress progress = nullptr,
                                void* context = nullptr);

// Points another slot's set at the same block (one more user) and rebuilds its key map from
// the zones up to the first empty one.
void shareSampleSet(const SampleSet& from, SampleSet& to);

// Drops this slot's use of its block (freed with its last user) and clears the set.
void unloadSampleSet(SampleSet& set);

} // namespace orvan
