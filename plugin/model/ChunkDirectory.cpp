/*
 * Keeps a fixed table of keyed memory ranges for chunk code to write out or fill; it borrows the
 * bytes, and lookup takes the first match.
 */
#include "plugin/model/ChunkDirectory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace orvan {

bool ChunkDirectory::add(const char* keyFormat, void* data, int32_t size, ...)
{
    if (count_ >= kCapacity)
        return false;
    char text[32];
    va_list args;
    va_start(args, size);
    std::vsnprintf(text, sizeof(text), keyFormat, args);
    va_end(args);
    ChunkField& f = fields_[count_++];
    std::memset(f.key, 0, sizeof(f.key));
    // strnlen stops at the terminator, so shorter keys stay padded with zeros and a longer one is
    // cut.
    std::memcpy(f.key, text, strnlen(text, kChunkKeySize));
    f.data = static_cast<uint8_t*>(data);
    f.size = size;
    fields_[count_] = ChunkField{};
    return true;
}

void ChunkDirectory::clear()
{
    fields_ = {};
    count_ = 0;
}

const ChunkField* ChunkDirectory::find(const char* key) const
{
    for (const ChunkField& f : *this)
        if (std::strncmp(f.key, key, kChunkKeySize) == 0)
            return &f;
    return nullptr;
}

} // namespace orvan
