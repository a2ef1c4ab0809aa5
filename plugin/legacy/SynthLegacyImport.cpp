#include "content/ContentInfo.h"
#include "plugin/Synth.h"
#include "plugin/legacy/LegacyImport.h"

#include <cstring>

// The product class's side of the legacy records: presets and banks from the host chunk or a
// program file, and the pattern records of old arpeggiator and trance-gate preset files.

namespace orvan {

namespace {

bool expansionInstalled(const char* baseName) { return findContentInfo(baseName) != nullptr; }

} // namespace

void Synth::importLegacyPreset(const uint8_t* data, int32_t size, bool isPreset)
{
    LegacyImportReport report;
    if (importLegacyRecord(record_, data, size, isPreset, &expansionInstalled, report) !=
        LegacyImportResult::MissingExpansion)
        return;
    // The initial preset stands in and stays out of the output until the next preset load.
    loadResults_.missingSampleSets = 1;
    loadResults_.missingExpansionCount = 1;
    std::memset(loadResults_.missingExpansionName, 0, sizeof loadResults_.missingExpansionName);
    std::memcpy(loadResults_.missingExpansionName, report.expansionName,
                strnlen(report.expansionName, sizeof report.expansionName));
}

bool Synth::setArpPattern(const uint8_t* data, int32_t size)
{
    return importLegacyArpPattern(record_.arpeggiator, data, size);
}

bool Synth::setGatePattern(const uint8_t* data, int32_t size)
{
    return importLegacyGatePattern(record_.tranceGate, data, size);
}

bool Synth::ChunkHooks::acceptsLegacyRecord(const uint8_t* data, int32_t size, bool isPreset)
{
    return isLegacyRecord(data, size, isPreset);
}

} // namespace orvan
