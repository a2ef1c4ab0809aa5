#pragma once

// Chunk entries: a 12-byte key (no terminator when 12 characters long), a little-endian int32
// size, then the section's bytes padded with zeros to a multiple of 16. Entries follow each other
// without gaps; an entry whose key starts with a zero byte ends the list.

#include "plugin/model/ChunkDirectory.h"

#include <cstddef>
#include <cstdint>

namespace orvan {

constexpr int32_t kChunkEntryHeaderSize = 16;

constexpr int32_t paddedChunkSize(int32_t size) { return (size + 15) & ~15; }

// Bytes the directory's entries take (each 16 + its size rounded up to 16).
int32_t chunkEntriesSize(const ChunkDirectory& directory);

// One entry per field with data and a size above 0, in directory order, as far as they fit in
// capacity; returns the bytes written.
int32_t writeChunkEntries(uint8_t* out, size_t capacity, const ChunkDirectory& directory);

// Walks the entries in [entries, end) from the first one; the walk stops at an empty key, at
// an entry that does not fit in what is left, or at the end. The first entry whose key equals
// key gives min(its size, capacity) bytes into target. Returns its stored size, 0 when none.
int32_t readChunkEntry(void* target, const char* key, int32_t capacity, const uint8_t* entries, const uint8_t* end);

// readChunkEntry for every field of the directory into its own bytes. Fields without an entry
// keep what they held. Returns the sum of the found entries' sizes, each rounded up to 16.
int32_t readChunkEntries(const ChunkDirectory& directory, const uint8_t* entries, const uint8_t* end);

} // namespace orvan
