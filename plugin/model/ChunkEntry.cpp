/*
 * Turns the sections named by a directory into a flat run of entries and back. Writing follows
 * directory order and skips empty fields. Reading searches the run from its start for each field,
 * so stored entries may come in another order and unknown keys are passed over. Sizes read from a
 * chunk are checked against the bytes left before they are used.
 */
#include "plugin/model/ChunkEntry.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace orvan {

namespace {

// Assembling single bytes works at any alignment and on any host byte order.
int32_t readLittleEndian32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void writeLittleEndian32(uint8_t* p, int32_t v)
{
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

bool writesEntry(const ChunkField& f) { return f.data != nullptr && f.size > 0; }

// The record is read while other threads may write single bound bytes (parameters, controllers),
// so its bytes are copied with relaxed atomic loads; that changes no value.
void copyRelaxed(uint8_t* out, const uint8_t* in, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = std::atomic_ref<uint8_t>(const_cast<uint8_t&>(in[i])).load(std::memory_order_relaxed);
}

// Padding in 64 bits: a stored size may be close to the int32 limit.
int64_t padded64(int32_t size) { return (int64_t(size) + 15) & ~int64_t(15); }

} // namespace

// Fields that writeChunkEntries skips are counted here too, so this sizes a buffer and can exceed
// the bytes written.
int32_t chunkEntriesSize(const ChunkDirectory& directory)
{
    int32_t n = 0;
    for (const ChunkField& f : directory)
        n += kChunkEntryHeaderSize + paddedChunkSize(f.size);
    return n;
}

int32_t writeChunkEntries(uint8_t* out, size_t capacity, const ChunkDirectory& directory)
{
    size_t at = 0;
    for (const ChunkField& f : directory) {
        if (!writesEntry(f))
            continue;
        const size_t entry = size_t(kChunkEntryHeaderSize + paddedChunkSize(f.size));
        // at never passes capacity, so the subtraction cannot wrap.
        if (entry > capacity - at)
            break;
        uint8_t* p = out + at;
        std::memcpy(p, f.key, kChunkKeySize);
        writeLittleEndian32(p + kChunkKeySize, f.size);
        copyRelaxed(p + kChunkEntryHeaderSize, f.data, size_t(f.size));
        // A section of 20 bytes is padded to 32, which makes a 48-byte entry with 12 zeros at its
        // end.
        std::memset(p + kChunkEntryHeaderSize + f.size, 0, entry - kChunkEntryHeaderSize - size_t(f.size));
        at += entry;
    }
    return int32_t(at);
}

int32_t readChunkEntry(void* target, const char* key, int32_t capacity, const uint8_t* entries, const uint8_t* end)
{
    if (entries == nullptr || end < entries)
        return 0;
    size_t left = size_t(end - entries);
    const uint8_t* p = entries;
    while (left >= size_t(kChunkEntryHeaderSize) && p[0] != 0) {
        const int32_t size = readLittleEndian32(p + kChunkKeySize);
        if (size < 0 || size_t(size) > left - kChunkEntryHeaderSize)
            break; // an entry that claims more than the chunk holds ends the walk
        if (std::strncmp(reinterpret_cast<const char*>(p), key, kChunkKeySize) == 0) {
            // A shorter stored section leaves the rest of target as it was; a longer one is cut,
            // yet its full size is returned.
            if (capacity > 0)
                std::memcpy(target, p + kChunkEntryHeaderSize, size_t(std::min(size, capacity)));
            return size;
        }
        const size_t step = size_t(kChunkEntryHeaderSize + padded64(size));
        // The last entry may lack its padding: it can still match above, and the walk ends here.
        if (step >= left)
            break;
        p += step;
        left -= step;
    }
    return 0;
}

int32_t readChunkEntries(const ChunkDirectory& directory, const uint8_t* entries, const uint8_t* end)
{
    int64_t total = 0;
    for (const ChunkField& f : directory) {
        if (f.data == nullptr)
            continue;
        // A missing entry adds 0, and the 64-bit sum cannot overflow before it is clamped.
        total += padded64(readChunkEntry(f.data, f.key, f.size, entries, end));
    }
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

} // namespace orvan
