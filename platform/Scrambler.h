#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan {

// Packages are ZIP archives whose every byte is XORed with a 128-byte table derived from a
// 32-bit key and indexed by the byte's file position. This only keeps the archives from being
// recognised as ZIP files; it protects nothing. The keys are part of the package formats:
// packages written with one value can only be read with the same value.
namespace ScrambleKey {
constexpr uint32_t skin = 0x5D1C7A93u;      // ".osk" skin packages and the built-in skin
constexpr uint32_t expansion = 0x3B86E215u; // ".orp" expansion packages
constexpr uint32_t news = 0x9E4F0C67u;      // ".vlv" news cache packages
} // namespace ScrambleKey

class Scrambler {
public:
    static constexpr size_t tableSize = 128;

    // Key 0 switches scrambling off and keeps the previous table.
    void setKey(uint32_t key);
    bool isOn() const { return on_; }
    const uint8_t* table() const { return table_; }

    // XORs count bytes that lie at the given file position; its own inverse.
    void apply(void* buffer, size_t count, int64_t position) const;

    static void buildTable(uint32_t key, uint8_t table[tableSize]);

private:
    bool on_ = false;
    uint8_t table_[tableSize] = {};
};

} // namespace orvan
