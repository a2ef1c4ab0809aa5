// Old fixed records of any content into the preset record: the first byte picks a preset, a
// bank, an arpeggiator pattern or a trance-gate pattern, the rest is the record. A refused
// record must leave the record untouched; an imported one must leave its texts terminated.

#include "plugin/model/PresetRecord.h"
#include "plugin/legacy/LegacyImport.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Some expansions installed, so both outcomes of the check are reached.
bool installed(const char* base) { return base[0] == 'S'; }

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static orvan::PresetRecord* record = new orvan::PresetRecord();
    static orvan::PresetRecord* before = new orvan::PresetRecord();
    record->clear();
    record->setBankDefaults("Ilsom 2");
    record->resetFxSlots();
    *before = *record;

    const int kind = data[0] & 3;
    const int32_t n = int32_t(size - 1);
    // An exact-size copy, so reading one byte past the record is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size - 1]);
    std::memcpy(bytes.get(), data + 1, size - 1);

    if (kind == 2) {
        const bool taken = orvan::importLegacyArpPattern(record->arpeggiator, bytes.get(), n);
        check(taken || std::memcmp(record, before, sizeof *record) == 0);
        return 0;
    }
    if (kind == 3) {
        const bool taken = orvan::importLegacyGatePattern(record->tranceGate, bytes.get(), n);
        check(taken || std::memcmp(record, before, sizeof *record) == 0);
        return 0;
    }
    orvan::LegacyImportReport report;
    const bool isPreset = kind == 0;
    switch (orvan::importLegacyRecord(*record, bytes.get(), n, isPreset, &installed, report)) {
    case orvan::LegacyImportResult::Refused:
        check(std::memcmp(record, before, sizeof *record) == 0);
        break;
    case orvan::LegacyImportResult::Imported:
        check(record->version == orvan::PresetRecord::kVersion2000);
        check(strnlen(record->prop.name, sizeof record->prop.name) < sizeof record->prop.name);
        check(strnlen(record->bank.skinName, sizeof record->bank.skinName) < sizeof record->bank.skinName);
        break;
    case orvan::LegacyImportResult::MissingExpansion:
        check(report.expansionName[0] != 0);
        check(record->version == orvan::PresetRecord::kVersionCurrent);
        break;
    }
    return 0;
}
