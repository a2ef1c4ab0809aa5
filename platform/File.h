#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Scrambler.h"
#include "platform/ZipReader.h"

namespace orvan {

// The one file abstraction: a disk file or a lent memory buffer, with its own 32-bit position,
// optional scrambling of every byte by its file position, and read access to the entries of a
// ZIP archive. Paths are printf-style formats cut to 259 characters. Buffers handed out are
// allocated with std::malloc and released with File::release (std::free).
class File {
public:
    enum OpenFlag : unsigned {
        shareRead = 1,    // others may read meanwhile (advisory only on this system)
        writeAccess = 2,  // otherwise read access
        randomAccess = 4, // access-pattern hint; otherwise sequential
        keepContents = 8, // with write access: open or create without truncating
    };
    enum Error : int32_t { noError = 0, openFailed = 1, notAnArchive = 2 };
    enum Origin : int { fromBegin = 0, fromCurrent = 1, fromEnd = 2 };
    // Whether saveWhole releases the data it was given (also when the save fails).
    enum DataDisposal : int { keepData = 0, freeData = 1 };
    static constexpr size_t pathCapacity = PATH_MAX; // a longer formatted path opens nothing

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // A truncating write goes to a temporary file that replaces the target on close, so the
    // old contents stay intact until the new ones are complete.
    bool open(const char* pathFormat, unsigned flags, ...) __attribute__((format(printf, 2, 4)));
    void close();
    bool isOpen() const { return fd_ >= 0 || memory_ != nullptr; }

    int32_t read(void* buffer, int32_t count);
    int32_t write(const void* buffer, int32_t count);
    int32_t seek(int32_t offset, int origin);
    int32_t size() const;
    int32_t position() const { return position_; }
    int32_t error() const { return error_; }

    void setScrambleKey(uint32_t key) { scrambler_.setKey(key); }
    bool scrambleOn() const { return scrambler_.isOn(); }
    void scramble(void* buffer, int32_t count, int32_t position) const;

    void* loadWhole(const char* pathFormat, int32_t* outSize, ...) __attribute__((format(printf, 2, 4)));
    int32_t saveWhole(const char* pathFormat, const void* data, int32_t length, int disposal, ...)
        __attribute__((format(printf, 2, 6)));
    // Copies the stored bytes unchanged; the result is the bytes not written, -1 when the source
    // cannot be read. Leaves this object closed.
    int32_t copyFile(const char* targetFormat, const char* sourcePath, ...) __attribute__((format(printf, 2, 4)));

    // ZIP archives: a lent buffer (written to only through the non-const form) or a disk file.
    ZipEntry* openMemory(void* data, int32_t size);
    ZipEntry* openMemory(const void* data, int32_t size);
    ZipEntry* openZip(const char* pathFormat, ...) __attribute__((format(printf, 2, 3)));
    bool scanZip();
    ZipEntry* entries() const { return entries_; }
    uint64_t unpackedSize() const;
    void* extractEntry(const ZipEntry* entry, int32_t* outSize);
    // By name (case-insensitive) or, for a name beginning with "#", by a regular expression
    // that must match the whole entry name; the first match in archive order.
    void* extract(const char* nameFormat, int32_t* outSize, ...) __attribute__((format(printf, 2, 4)));

    static void release(void* buffer);

private:
    bool openPath(const char* path, unsigned flags);
    bool openForReading(const char* path, unsigned flags);
    bool openForUpdate(const char* path);
    bool openReplacing(const char* path);
    bool commitReplacement();
    ZipEntry* attachMemory(uint8_t* data, int32_t size, bool writable);
    bool readExact(void* buffer, int32_t count);
    bool skip(uint32_t count);
    void freeEntries();
    void* loadWholePath(const char* path, int32_t* outSize);
    int32_t saveWholePath(const char* path, const void* data, int32_t length, DataDisposal disposal);

    int fd_ = -1;
    uint8_t* memory_ = nullptr;
    int32_t position_ = 0;
    int32_t memorySize_ = 0;
    bool memoryWritable_ = false;
    Scrambler scrambler_;
    ZipEntry* entries_ = nullptr;
    int32_t error_ = noError;
    // A truncating write in progress: the temporary file and the target it will replace.
    std::string replacePath_;
    std::string targetPath_;
    bool writeFailed_ = false;
};

} // namespace orvan
