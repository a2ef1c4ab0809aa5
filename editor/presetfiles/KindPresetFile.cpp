/*
 * Writes and reads preset files that hold one section of a preset, and handles the type prefixes
 * of effect file names. The kind selects the magic, while the caller's chunk directory decides
 * which fields are written or filled, so the two must belong together. Writing and reading share
 * the same offsets, and reading fills fields only after the magic has matched.
 */
#include "editor/presetfiles/KindPresetFile.h"

#include "plugin/model/ChunkDirectory.h"
#include "plugin/model/ChunkEntry.h"
#include "platform/TextHelpers.h"

#include <cstring>

namespace orvan {

namespace {

// Spelled out letter by letter because all 16 bytes are used and a string literal would need a
// 17th for its terminator. The 15-letter magics below fit as literals, and their closing zero is
// part of the comparison.
constexpr char kArpMagic[kChunkMagicSize] = {'O', 'R', 'V', 'A', 'N', '2', ' ', 'A',
                                            'r', 'p', 'P', 'r', 'e', 's', 'e', 't'};
constexpr char kGateMagic[kChunkMagicSize] = "ORVAN2 TGPreset";
constexpr char kFxMagic[kChunkMagicSize] = "ORVAN2 FXPreset";
constexpr char kBothFxMagic[kChunkMagicSize] = {'O', 'R', 'V', 'A', 'N', '2', ' ', 'X',
                                               'F', 'X', 'P', 'r', 'e', 's', 'e', 't'};

// By effect type; types past the table have no prefix.
constexpr std::string_view kFxPrefixes[] = {"CH ", "FL ", "PH ", "EN ", "DG ", "DS ", "AP ", "ST "};

} // namespace

const char (&presetFileMagic(PresetFileKind kind))[kChunkMagicSize]
{
    switch (kind) {
    case PresetFileKind::Arpeggiator: return kArpMagic;
    case PresetFileKind::TranceGate: return kGateMagic;
    case PresetFileKind::EffectSlot: return kFxMagic;
    case PresetFileKind::EffectSlots: break;
    }
    return kBothFxMagic;
}

std::vector<uint8_t> writePresetFile(PresetFileKind kind, const ChunkDirectory& directory, ChunkRandomSource random)
{
    const int32_t entries = chunkEntriesSize(directory);
    // With 100 bytes of entries the file has 16 + 256 + 100 + 16 = 388 bytes.
    std::vector<uint8_t> file(size_t(entries) + kChunkOverhead, 0);
    std::memcpy(file.data(), presetFileMagic(kind), kChunkMagicSize);
    random(file.data() + kChunkMagicSize, kChunkRandomSize);
    writeChunkEntries(file.data() + kChunkEntriesOffset, size_t(entries), directory);
    return file; // the end record is the zeros left at the end
}

PresetFileRead readPresetFile(PresetFileKind kind, const ChunkDirectory& directory, const uint8_t* data, size_t size)
{
    // The size is tested before memcmp, so a file shorter than the magic is never read past its
    // end.
    if (!data || size < size_t(kChunkMagicSize) || std::memcmp(data, presetFileMagic(kind), kChunkMagicSize) != 0)
        return PresetFileRead::NoMagic;
    if (size < size_t(kChunkEntriesOffset))
        return PresetFileRead::Truncated;
    // The range runs to the end of the file and so includes the end record.
    readChunkEntries(directory, data + kChunkEntriesOffset, data + size);
    return PresetFileRead::Entries;
}

std::string_view fxTypePrefix(int effectType)
{
    if (effectType < 0 || effectType >= int(std::size(kFxPrefixes)))
        return {};
    return kFxPrefixes[effectType];
}

std::string stripFxTypePrefix(std::string_view name)
{
    // Only tests for the prefix, ignoring ASCII case; the cut is made by the loops below. One
    // prefix goes at most: "ch Wide" gives "Wide", but "CH FL Wide" gives "FL Wide".
    const auto strip = [&](std::string_view prefix) {
        if (name.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (asciiToLower(name[i]) != asciiToLower(prefix[i]))
                return false;
        return true;
    };
    for (std::string_view prefix : kFxPrefixes)
        if (strip(prefix))
            return std::string(name.substr(prefix.size()));
    if (strip(kBothSlotsPrefix))
        return std::string(name.substr(kBothSlotsPrefix.size()));
    return std::string(name);
}

} // namespace orvan
