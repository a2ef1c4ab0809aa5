#pragma once

#include <array>
#include <cstdint>

namespace orvan {

constexpr int kChunkKeySize = 12;

// One section of the preset record as a chunk carries it: its key (cut to 12 characters, no
// terminator when 12 long), its bytes and their count.
struct ChunkField {
    char key[kChunkKeySize];
    uint8_t* data;
    int32_t size;
};

// The sections one kind of file carries, in the order they are written.
class ChunkDirectory {
public:
    static constexpr int kCapacity = 256;

    // Formats the key (at most 31 characters), keeps its first 12 and appends the field.
    // False when the directory is full.
    bool add(const char* keyFormat, void* data, int32_t size, ...) __attribute__((format(printf, 2, 5)));
    void clear();

    int count() const { return count_; }
    const ChunkField& operator[](int i) const { return fields_[i]; }
    const ChunkField* begin() const { return fields_.data(); }
    const ChunkField* end() const { return fields_.data() + count_; }
    // The field with this key, or null.
    const ChunkField* find(const char* key) const;

private:
    // One spare field stays empty: the directory always ends with an empty key.
    std::array<ChunkField, kCapacity + 1> fields_{};
    int count_ = 0;
};

} // namespace orvan
