#pragma once

// Converts the fixed records of earlier program versions into the preset record.

#include "plugin/model/PresetRecord.h"

#include <cstdint>

namespace orvan {

// Whether a chunk without our magic is a whole legacy record of a known version: a preset
// needs its 1,356 bytes, a bank its 1,772. Longer input is cut; shorter input is refused.
bool isLegacyRecord(const uint8_t* data, int32_t size, bool isPreset);

enum class LegacyImportResult {
    Imported,
    MissingExpansion, // the record holds the built-in initial preset instead (and a bank's properties)
    Refused,          // not a legacy record: the record is left as it was
};

// An expansion installed under this base name (by name or by alias).
using ExpansionInstalled = bool (*)(const char* baseName);

struct LegacyImportReport {
    char expansionName[16]; // the whole text of the expansion the preset needs
};

// Maps a legacy preset or bank into the record, which the caller has cleared and given its
// effect-slot defaults. The version becomes 2000, so the chunk reader's later steps treat the
// record like a chunk of that version.
LegacyImportResult importLegacyRecord(PresetRecord& record, const uint8_t* data, int32_t size, bool isPreset,
                                      ExpansionInstalled installed, LegacyImportReport& report);

// The record of an old arpeggiator preset file into "PRESET_ARP"; a byte after the record is
// the strum. False for a file shorter than the record, which leaves the section as it was.
bool importLegacyArpPattern(int8_t (&arpeggiator)[172], const uint8_t* data, int32_t size);

// The record of an old trance-gate preset file into "PRESET_TG"; false (section unchanged)
// for a file shorter than the record.
bool importLegacyGatePattern(int8_t (&tranceGate)[52], const uint8_t* data, int32_t size);

} // namespace orvan
