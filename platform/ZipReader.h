#pragma once

#include <cstdint>

namespace orvan {

// One extractable member of a ZIP archive, as its local header describes it. The entries of
// an archive form a list in archive order owned by the File that scanned it.
struct ZipEntry {
    static constexpr int nameCapacity = 263; // 262 characters and the terminator

    ZipEntry* previous = nullptr;
    ZipEntry* next = nullptr;
    int32_t dataOffset = 0;
    uint32_t compressedSize = 0;
    bool stored = false; // method 0; otherwise raw deflate
    char name[nameCapacity] = {};
    uint32_t uncompressedSize = 0;
};

// The archive records the reader walks, in the order they appear in a file.
namespace ZipSignature {
constexpr uint32_t localHeader = 0x04034B50u;
constexpr uint32_t centralHeader = 0x02014B50u;
constexpr uint32_t dataDescriptor = 0x08074B50u;
constexpr uint32_t endOfCentralDirectory = 0x06054B50u;
} // namespace ZipSignature

namespace ZipLimits {
constexpr uint16_t highestVersionNeeded = 20;
constexpr uint16_t encryptedFlag = 0x0001;
constexpr uint16_t methodStored = 0;
constexpr uint16_t methodDeflate = 8;
// Deflate cannot expand its input by more than this factor; a larger claim is corrupt.
constexpr uint64_t maxDeflateRatio = 1032;
} // namespace ZipLimits

} // namespace orvan
