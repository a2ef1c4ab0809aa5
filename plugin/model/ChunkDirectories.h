#pragma once

#include "plugin/model/ChunkDirectory.h"

namespace orvan {

struct PresetRecord;

// The seven directories of an instance over its preset record: the host chunk's preset and bank
// parts, and the arpeggiator, trance-gate and effect preset files. Built once; they point into
// the record, so they live beside it.
struct ChunkDirectories {
    ChunkDirectory preset;
    ChunkDirectory bank;
    ChunkDirectory arpeggiator;
    ChunkDirectory tranceGate;
    ChunkDirectory effectSlot[2]; // the same keys for both slots
    ChunkDirectory effectSlots;   // both master slots under their own keys

    void build(PresetRecord& record);
};

} // namespace orvan
