#pragma once

// Arpeggiator, trance-gate and effect preset files: a 16-byte magic, 256 random bytes, the
// chunk entries of the kind's directory and a 16-byte end record of zeros. Older arpeggiator
// and trance-gate files hold a bare pattern record instead.

#include "plugin/model/PresetChunk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvan {

class ChunkDirectory;

enum class PresetFileKind { Arpeggiator, TranceGate, EffectSlot, EffectSlots };

const char (&presetFileMagic(PresetFileKind kind))[kChunkMagicSize];

// The whole file for the directory's current values.
std::vector<uint8_t> writePresetFile(PresetFileKind kind, const ChunkDirectory& directory,
                                     ChunkRandomSource random = &fillChunkRandomBytes);

enum class PresetFileRead {
    Entries,   // the magic matched: the directory's fields read from the entries
    NoMagic,   // no magic of this kind: the caller decides (a legacy record, or nothing)
    Truncated, // the magic matched but the file ends inside the random bytes: nothing read
};

// Reads a file of size bytes into the directory's fields; every read stays inside the file.
PresetFileRead readPresetFile(PresetFileKind kind, const ChunkDirectory& directory, const uint8_t* data,
                              size_t size);

// Effect-type prefixes of one-slot effect file names ("CH " for a chorus ...); empty for a type
// without one.
std::string_view fxTypePrefix(int effectType);
constexpr std::string_view kBothSlotsPrefix = "XFX ";
// The name without a leading effect-type prefix or "XFX " (case-insensitive).
std::string stripFxTypePrefix(std::string_view name);

} // namespace orvan
