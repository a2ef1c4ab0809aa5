#pragma once

// The host chunk: a 16-byte magic, 256 random bytes, the chunk entries of the preset directory
// (and, for a bank, of the bank directory) and a 16-byte end record of zeros.

#include <cstdint>
#include <memory>

namespace orvan {

struct ChunkDirectories;
struct PresetRecord;

constexpr int32_t kChunkMagicSize = 16;
constexpr int32_t kChunkRandomSize = 256;
constexpr int32_t kChunkEntriesOffset = kChunkMagicSize + kChunkRandomSize; // 272
constexpr int32_t kChunkOverhead = kChunkEntriesOffset + 16;                 // 288
extern const char kPresetChunkMagic[kChunkMagicSize]; // "ORVAN2 Preset", zero padded
extern const char kBankChunkMagic[kChunkMagicSize];   // "ORVAN2 Bank", zero padded

// Fills the random part of a chunk; the shared generator, reseeded, by default. Tests may
// point it elsewhere.
using ChunkRandomSource = void (*)(uint8_t* out, int32_t n);
void fillChunkRandomBytes(uint8_t* out, int32_t n);

// Size of the chunk for the record's directories: entries + 288.
int32_t presetChunkSize(const ChunkDirectories& directories, bool isPreset);

// The buffer of the last chunk handed out; it stays valid until the next write or release.
class PresetChunk {
public:
    // Writes a preset or bank chunk of the record ("PRESET_ENDIAN" becomes 0 first). Without
    // out only the size is answered and the last buffer stays. Returns the size, 0 when memory is short (out then null).
    int32_t write(PresetRecord& record, const ChunkDirectories& directories, bool isPreset, void** out,
                  ChunkRandomSource random = &fillChunkRandomBytes);
    // Hands the buffer over (for a caller that must free it later, after a read that may use it).
    std::unique_ptr<uint8_t[]> take() { size_ = 0; return std::move(buffer_); }
    void release() { buffer_.reset(); size_ = 0; }

    const uint8_t* data() const { return buffer_.get(); }
    int32_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> buffer_;
    int32_t size_ = 0;
};

} // namespace orvan
