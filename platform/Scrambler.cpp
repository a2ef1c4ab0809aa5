/*
 * Builds a repeating XOR table from a key and applies it by file position, so a file can be
 * processed in pieces of any size.
 */
#include "platform/Scrambler.h"

namespace orvan {

void Scrambler::buildTable(uint32_t key, uint8_t table[tableSize])
{
    // Key 0x01020304 gives 04 03 02 01 as the first group; rotated by one bit, the next is 08 06
    // 04 02.
    uint32_t w = (key >> 24) | ((key >> 8) & 0xFF00u) | ((key << 8) & 0xFF0000u) | (key << 24);
    for (size_t group = 0; group < tableSize / 4; ++group) {
        table[group * 4 + 0] = uint8_t(w >> 24);
        table[group * 4 + 1] = uint8_t(w >> 16);
        table[group * 4 + 2] = uint8_t(w >> 8);
        table[group * 4 + 3] = uint8_t(w);
        w = (w << 1) | (w >> 31);
    }
}

void Scrambler::setKey(uint32_t key)
{
    on_ = key != 0;
    if (on_)
        buildTable(key, table_);
}

void Scrambler::apply(void* buffer, size_t count, int64_t position) const
{
    if (!on_)
        return;
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t index = static_cast<size_t>(position) % tableSize;
    for (size_t i = 0; i < count; ++i) {
        bytes[i] ^= table_[index];
        index = (index + 1) % tableSize;
    }
}

} // namespace orvan
