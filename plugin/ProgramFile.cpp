/*
 * Saves an effect's current program as a program file and loads program or bank files back into
 * it. Saving asks the effect for its chunk, puts a big-endian header before it and swaps the
 * finished file into place, so a failed write leaves the old file as it was. Loading reads only
 * the header first, lets checkProgramFile decide the kind and the chunk's position, and calls
 * setChunk only after the checks and reads have succeeded.
 */
#include "plugin/ProgramFile.h"

#include "platform/vst/AudioEffect.h"
#include "platform/vst/VstAbi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvan {

namespace {

// Shifting byte by byte gives the same file on any processor, whatever its own byte order;
// getBigEndian is the inverse.
void putBigEndian(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t getBigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// write may take only part of the data, so the loop goes on from where it stopped. An interrupted
// call is repeated, and a result of 0 counts as failure so that the loop can't spin.
bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Reads exactly size bytes from offset; false on a short file or an error.
bool readAt(int fd, uint8_t* out, size_t size, off_t offset)
{
    while (size > 0) {
        // pread takes its own offset and leaves the file position alone, so the header and chunk
        // reads don't depend on each other.
        const ssize_t n = ::pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

std::string directoryOf(const std::string& path)
{
    // "a.fxp" gives ".", "/a.fxp" gives "/" and "/x/a.fxp" gives "/x".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save replaces: a link is followed so that the link stays; something that exists
// and is not a regular file is never replaced.
bool saveTarget(const char* path, std::string& target)
{
    struct stat st {};
    if (::lstat(path, &st) != 0) {
        target = path;
        return errno == ENOENT;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link that leads nowhere has no resolved path, so the save fails rather than creating
        // its target.
        char* resolved = ::realpath(path, nullptr);
        if (resolved == nullptr)
            return false;
        target = resolved;
        std::free(resolved);
        return ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    target = path;
    return S_ISREG(st.st_mode);
}

// Writes the parts to a new file beside path, flushes it and renames it over path.
bool replaceFile(const char* path, const uint8_t* head, size_t headSize, const uint8_t* body, size_t bodySize)
{
    static std::atomic<unsigned> serial{0};
    std::string target;
    if (!saveTarget(path, target))
        return false;
    char suffix[48];
    std::snprintf(suffix, sizeof(suffix), ".%d.%u.tmp", int(::getpid()), serial.fetch_add(1));
    // The temporary file lies in the target's own directory because rename can't cross file
    // systems. The process id and the serial keep simultaneous saves apart, and O_EXCL refuses a
    // name that is already there.
    const std::string temporary = target + suffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The data is flushed before the rename; otherwise a crash could leave the final name on an
    // incomplete file.
    bool ok = writeAll(fd, head, headSize) && writeAll(fd, body, bodySize) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write, and its own error also fails
    // the save.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    const int dir = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir); // the rename itself reaches the disk; a failure here loses nothing
        ::close(dir);
    }
    return true;
}

} // namespace

ProgramFileCheck checkProgramFile(const uint8_t* head, size_t headSize, uint64_t fileSize, const char (&uniqueID)[4],
                                  ProgramFileLayout& layout)
{
    if (headSize > fileSize)
        headSize = size_t(fileSize);
    // The fields read before the kind is known end at byte 20, and the version field after them at
    // 24.
    if (head == nullptr || headSize < 24)
        return ProgramFileCheck::NotProgramFile;
    if (int32_t(getBigEndian(head)) != vst::kChunkMagic)
        return ProgramFileCheck::NotProgramFile;
    if (std::memcmp(head + 16, uniqueID, 4) != 0)
        return ProgramFileCheck::ForeignPlugin;
    const int32_t kind = int32_t(getBigEndian(head + 8));
    int32_t sizeAt;
    if (kind == vst::kProgramChunkMagic)
        sizeAt = kProgramChunkSizeOffset;
    else if (kind == vst::kBankChunkMagic)
        sizeAt = kBankChunkSizeOffset;
    else
        return ProgramFileCheck::UnknownKind;
    // The two kinds keep the chunk size at different places, so the length is tested again for the
    // kind found.
    if (headSize < size_t(sizeAt) + 4)
        return ProgramFileCheck::NotProgramFile;
    const int32_t chunkSize = int32_t(getBigEndian(head + sizeAt));
    // headSize was limited to fileSize and reaches at least this offset, so fileSize - offset
    // below can't wrap. A chunk of 1000 bytes with 600 in the file gives bytesPresent 600.
    const uint64_t offset = uint64_t(sizeAt) + 4;
    if (chunkSize < 0)
        return ProgramFileCheck::Truncated;
    // The layout is filled in only on the way to Ok; after any other result it is as the caller
    // left it.
    layout.isPreset = kind == vst::kProgramChunkMagic;
    layout.chunkOffset = int32_t(offset);
    layout.chunkSize = chunkSize;
    // A file that ends early passes the bytes it holds; the rest of the chunk reads as zeros.
    layout.bytesPresent = int32_t(std::min<uint64_t>(uint64_t(chunkSize), fileSize - offset));
    return ProgramFileCheck::Ok;
}

void writeProgramHeader(uint8_t (&out)[kProgramHeaderSize], int32_t chunkSize, const ProgramFileIdentity& identity,
                        const char* programName)
{
    std::memset(out, 0, sizeof(out));
    putBigEndian(out + 0, uint32_t(vst::kChunkMagic));
    // This size leaves out the first two fields, the magic and itself, which are 8 bytes together.
    putBigEndian(out + 4, uint32_t(chunkSize) + (kProgramHeaderSize - 8));
    putBigEndian(out + 8, uint32_t(vst::kProgramChunkMagic));
    putBigEndian(out + 12, 1);
    std::memcpy(out + 16, identity.uniqueID, 4);
    putBigEndian(out + 20, identity.version);
    putBigEndian(out + 24, uint32_t(identity.numParams));
    // The copy stops one byte short of the name length, so the zeros from memset end the name.
    if (programName != nullptr)
        std::memcpy(out + 28, programName, strnlen(programName, vst::kVstMaxProgNameLen - 1));
    putBigEndian(out + kProgramChunkSizeOffset, uint32_t(chunkSize));
}

bool saveProgramFile(vst::AudioEffect& effect, const ProgramFileIdentity& identity, const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    void* chunk = nullptr;
    // The chunk is written out but not freed here.
    const int32_t size = effect.getChunk(&chunk, true);
    if (chunk == nullptr || size <= 0)
        return false;
    char name[kProgramNameField] = {};
    effect.getProgramName(name);
    name[vst::kVstMaxProgNameLen - 1] = 0;
    uint8_t header[kProgramHeaderSize];
    writeProgramHeader(header, size, identity, name);
    return replaceFile(path, header, sizeof(header), static_cast<const uint8_t*>(chunk), size_t(size));
}

ProgramFileCheck loadProgramFile(vst::AudioEffect& effect, const char (&uniqueID)[4], const char* path)
{
    if (path == nullptr)
        return ProgramFileCheck::Unreadable;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ProgramFileCheck::Unreadable;
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Only a regular file has a size that the header checks can rely on.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return ProgramFileCheck::Unreadable;
    const uint64_t fileSize = uint64_t(st.st_size);
    uint8_t head[kBankHeaderSize] = {};
    // A file shorter than a bank header is read only as far as it goes, since readAt treats an
    // early end as failure.
    const size_t headSize = fileSize < sizeof(head) ? size_t(fileSize) : sizeof(head);
    if (!readAt(fd, head, headSize, 0))
        return ProgramFileCheck::Unreadable;
    ProgramFileLayout layout;
    const ProgramFileCheck check = checkProgramFile(head, headSize, fileSize, uniqueID, layout);
    if (check != ProgramFileCheck::Ok)
        return check;
    // Zero-filled, so what the file does not hold reads as zeros.
    const std::unique_ptr<uint8_t, decltype(&std::free)> chunk(
        static_cast<uint8_t*>(std::calloc(size_t(layout.chunkSize) + 1, 1)), &std::free);
    // The one byte added to the request means that a chunk of size 0 still gets memory, so null
    // means only that the allocation failed.
    if (!chunk)
        return ProgramFileCheck::NoMemory;
    if (!readAt(fd, chunk.get(), size_t(layout.bytesPresent), layout.chunkOffset))
        return ProgramFileCheck::Truncated; // the file shrank while it was read
    // The effect gets the full declared size, zeros included. The buffer is freed on return, so
    // setChunk has to finish with it during the call.
    effect.setChunk(chunk.get(), layout.chunkSize, layout.isPreset);
    return ProgramFileCheck::Ok;
}

} // namespace orvan
