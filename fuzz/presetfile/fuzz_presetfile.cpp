// Arpeggiator, trance-gate and effect preset files of any content: the first byte picks the
// kind, the rest is the file. A file without the kind's magic goes to the old pattern import
// as a load does; nothing may read outside the file, and a refused file changes nothing.

#include "editor/presetfiles/KindPresetFile.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/PresetRecord.h"
#include "plugin/legacy/LegacyImport.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvan;
    if (size == 0)
        return 0;
    static PresetRecord* record = new PresetRecord();
    static PresetRecord* before = new PresetRecord();
    static ChunkDirectories* directories = [] {
        auto* d = new ChunkDirectories();
        d->build(*record);
        return d;
    }();
    record->clear();
    *before = *record;

    const auto kind = PresetFileKind(data[0] & 3);
    const size_t n = size - 1;
    // An exact-size copy, so reading one byte past the file is caught.
    std::unique_ptr<uint8_t[]> file(new uint8_t[n ? n : 1]);
    std::memcpy(file.get(), data + 1, n);

    const ChunkDirectory& directory = kind == PresetFileKind::Arpeggiator  ? directories->arpeggiator
                                      : kind == PresetFileKind::TranceGate ? directories->tranceGate
                                      : kind == PresetFileKind::EffectSlot ? directories->effectSlot[1]
                                                                           : directories->effectSlots;
    const PresetFileRead read = readPresetFile(kind, directory, file.get(), n);
    bool changed = read == PresetFileRead::Entries;
    if (read == PresetFileRead::NoMagic && kind == PresetFileKind::Arpeggiator)
        changed = importLegacyArpPattern(record->arpeggiator, file.get(), int32_t(n));
    if (read == PresetFileRead::NoMagic && kind == PresetFileKind::TranceGate)
        changed = importLegacyGatePattern(record->tranceGate, file.get(), int32_t(n));
    if (!changed)
        check(std::memcmp(record, before, sizeof *record) == 0);
    return 0;
}
