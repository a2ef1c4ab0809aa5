/*
 * Gives files and memory blocks one reading and writing interface with a shared position, and
 * passes the bytes through a scrambler on the way. Each open first closes what was open before.
 * Writing without keepContents goes to a temporary file that takes the target's place only when it
 * is committed, at the latest in close. The whole-file helpers and the archive openers build on
 * these same steps and so also replace the object's current file.
 */
#include "platform/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvan {

namespace {

// A path that does not fit becomes empty, which opens nothing: a cut path would name
// another file.
void formatPath(char (&out)[File::pathCapacity], const char* format, va_list args)
{
    // The result is the length the full text needs, so a value equal to the capacity already means
    // that the terminator pushed out the last character.
    const int n = std::vsnprintf(out, sizeof out, format, args);
    if (n < 0 || n >= int(sizeof out))
        out[0] = 0;
}

// Opens without blocking on FIFOs and devices, then refuses anything but a regular file.
int openRegular(const char* path, int flags, mode_t mode = 0)
{
    const int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat info;
    // Asking the descriptor, not the path, checks the very file that was opened, even if the name
    // has since changed hands.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Gives "." for "a.txt", "/" for "/a.txt" and "/x" for "/x/a.txt".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is an entry in the folder, so the folder must be flushed too for it to survive a power
// failure. Errors are ignored: the new file is already in place.
void syncFolderOf(const std::string& path)
{
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Atomic, so that File objects on several threads draw different numbers; the process id in the
// name separates processes.
std::atomic<unsigned> temporaryCounter{0};

} // namespace

File::File() = default;

File::~File() { close(); }

// Must stay paired with the malloc in loadWholePath.
void File::release(void* buffer) { std::free(buffer); }

bool File::open(const char* pathFormat, unsigned flags, ...)
{
    char path[pathCapacity];
    va_list args;
    va_start(args, flags);
    formatPath(path, pathFormat, args);
    va_end(args);
    return openPath(path, flags);
}

bool File::openPath(const char* path, unsigned flags)
{
    // Finishes any pending replacement first. It also resets error_, so the outcome of this open
    // has to be stored afterwards.
    close();
    bool opened;
    if (!(flags & writeAccess))
        opened = openForReading(path, flags);
    else if (flags & keepContents)
        opened = openForUpdate(path);
    else
        opened = openReplacing(path);
    error_ = opened ? noError : openFailed;
    return opened;
}

bool File::openForReading(const char* path, unsigned flags)
{
    fd_ = openRegular(path, O_RDONLY);
    if (fd_ < 0)
        return false;
    struct stat info;
    // Positions and sizes are int32_t, so a file above 2,147,483,647 bytes is refused here.
    if (::fstat(fd_, &info) != 0 || info.st_size > INT32_MAX) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    ::posix_fadvise(fd_, 0, 0, (flags & randomAccess) ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    return true;
}

bool File::openForUpdate(const char* path)
{
    // Nothing is truncated: writing starts at position 0 over the old bytes, and those beyond the
    // last write remain.
    fd_ = openRegular(path, O_WRONLY | O_CREAT, 0666);
    return fd_ >= 0;
}

bool File::openReplacing(const char* path)
{
    // Replace what a symbolic link points to, not the link; refuse FIFOs and devices.
    std::string target = path;
    struct stat info;
    const bool exists = ::stat(path, &info) == 0;
    if (exists) {
        if (!S_ISREG(info.st_mode))
            return false;
        if (char* real = ::realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        // The temporary file sits beside the target because rename cannot cross file systems. For
        // "/x/a.cfg", process 4711 might get "/x/a.cfg.tmp4711-0".
        temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++);
        fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try, as the counter then gives a new one;
        // other errors would repeat.
        if (fd_ < 0 && errno != EEXIST)
            return false;
    }
    if (fd_ < 0)
        return false;
    // The new file takes the old one's place, so it needs the old permission bits, which the umask
    // may have narrowed at creation.
    if (exists)
        ::fchmod(fd_, info.st_mode & 07777);
    // A non-empty replacePath_ is the mark of a pending replacement that close tests.
    replacePath_ = temporary;
    targetPath_ = target;
    writeFailed_ = false;
    return true;
}

bool File::commitReplacement()
{
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    bool ok = !writeFailed_ && ::fsync(fd_) == 0;
    // The close stands first in the expression so that it runs even after a failure.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    // The rename swaps the files in one step: other programs see the old content or the new, never
    // a mixture. After any failure the temporary is removed and the old target stays.
    if (ok && ::rename(replacePath_.c_str(), targetPath_.c_str()) == 0)
        syncFolderOf(targetPath_);
    else {
        ::unlink(replacePath_.c_str());
        ok = false;
    }
    replacePath_.clear();
    targetPath_.clear();
    return ok;
}

void File::close()
{
    freeEntries();
    // The commit's result is dropped here, so a caller that must know it commits before closing,
    // as saveWholePath does. The commit closes the descriptor itself.
    if (!replacePath_.empty())
        commitReplacement();
    else if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    memory_ = nullptr;
    memoryWritable_ = false;
    position_ = 0;
    memorySize_ = 0;
    error_ = noError;
}

void File::scramble(void* buffer, int32_t count, int32_t position) const
{
    if (count > 0)
        scrambler_.apply(buffer, static_cast<size_t>(count), position);
}

int32_t File::read(void* buffer, int32_t count)
{
    if (count <= 0 || !buffer)
        return 0;
    const int32_t start = position_;
    int32_t n = 0;
    if (memory_) {
        // Only what is left is copied: at position 8 of 10 bytes, a request for 5 gives 2.
        n = std::min(count, memorySize_ - position_);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, memory_ + position_, static_cast<size_t>(n));
    } else if (fd_ >= 0) {
        auto* bytes = static_cast<uint8_t*>(buffer);
        while (n < count) {
            const ssize_t got = ::read(fd_, bytes + n, static_cast<size_t>(count - n));
            // A signal arrived before any data; the read is simply repeated.
            if (got < 0 && errno == EINTR)
                continue;
            // The end of the file and an error both stop the loop, and the caller sees a count
            // smaller than requested.
            if (got <= 0)
                break;
            n += static_cast<int32_t>(got);
        }
    }
    // The scrambler gets the position of the first byte read, so this uses start and not the
    // advanced position.
    scramble(buffer, n, start);
    position_ += n;
    return n;
}

int32_t File::write(const void* buffer, int32_t count)
{
    if (count <= 0 || !buffer)
        return 0;
    const int32_t start = position_;
    int32_t n = 0;
    if (memory_) {
        if (!memoryWritable_)
            return 0;
        // A memory block cannot grow, so writing stops at its end and returns the smaller count.
        n = std::min(count, memorySize_ - position_);
        if (n <= 0)
            return 0;
        std::memcpy(memory_ + position_, buffer, static_cast<size_t>(n));
        scramble(memory_ + position_, n, start);
    } else if (fd_ >= 0) {
        // Scramble through a local block so that the caller's bytes stay untouched.
        const auto* source = static_cast<const uint8_t*>(buffer);
        uint8_t block[4096];
        while (n < count) {
            const int32_t chunk = std::min<int32_t>(count - n, sizeof block);
            std::memcpy(block, source + n, static_cast<size_t>(chunk));
            // Each block passes its own position: for a write starting at 100, the second block
            // begins at 100 + 4096 = 4196.
            scramble(block, chunk, start + n);
            int32_t done = 0;
            while (done < chunk) {
                const ssize_t put = ::write(fd_, block + done, static_cast<size_t>(chunk - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    break;
                done += static_cast<int32_t>(put);
            }
            n += done;
            // The bytes that did get out still count, keeping position_ in step with the
            // descriptor, while the flag makes commitReplacement discard the file.
            if (done < chunk) {
                writeFailed_ = true;
                break;
            }
        }
    }
    position_ += n;
    return n;
}

int32_t File::seek(int32_t offset, int origin)
{
    if (memory_) {
        int64_t target = offset;
        if (origin == fromCurrent)
            target = int64_t(position_) + offset;
        else if (origin == fromEnd)
            target = int64_t(memorySize_) - offset;
        if (target >= memorySize_)
            target = memorySize_ - 1;
        // Must follow the upper limit: with an empty block that limit gives -1, which becomes 0
        // here.
        if (target < 0)
            target = 0;
        position_ = static_cast<int32_t>(target);
        return position_;
    }
    if (fd_ < 0)
        return -1;
    const int whence = origin == fromCurrent ? SEEK_CUR : origin == fromEnd ? SEEK_END : SEEK_SET;
    const off_t moved = ::lseek(fd_, offset, whence);
    // The descriptor may have moved beyond what int32_t holds, so it is put back to agree with
    // position_.
    if (moved < 0 || moved > INT32_MAX) {
        ::lseek(fd_, position_, SEEK_SET);
        return -1;
    }
    position_ = static_cast<int32_t>(moved);
    return position_;
}

int32_t File::size() const
{
    if (memory_)
        return memorySize_;
    if (fd_ < 0)
        return -1;
    struct stat info;
    if (::fstat(fd_, &info) != 0 || info.st_size > INT32_MAX)
        return -1;
    return static_cast<int32_t>(info.st_size);
}

void* File::loadWhole(const char* pathFormat, int32_t* outSize, ...)
{
    char path[pathCapacity];
    va_list args;
    va_start(args, outSize);
    formatPath(path, pathFormat, args);
    va_end(args);
    return loadWholePath(path, outSize);
}

void* File::loadWholePath(const char* path, int32_t* outSize)
{
    // Cleared first so that each failure below leaves a length of 0.
    if (outSize)
        *outSize = 0;
    if (!openPath(path, shareRead))
        return nullptr;
    const int32_t length = size();
    // An empty file still gets one byte, so that null can mean failure alone.
    void* data = length >= 0 ? std::malloc(length > 0 ? static_cast<size_t>(length) : 1) : nullptr;
    if (data && read(data, length) != length) {
        std::free(data);
        data = nullptr;
    }
    if (data && outSize)
        *outSize = length;
    close();
    return data;
}

int32_t File::saveWhole(const char* pathFormat, const void* data, int32_t length, int disposal, ...)
{
    char path[pathCapacity];
    va_list args;
    va_start(args, disposal);
    formatPath(path, pathFormat, args);
    va_end(args);
    return saveWholePath(path, data, length, disposal == freeData ? freeData : keepData);
}

int32_t File::saveWholePath(const char* path, const void* data, int32_t length, DataDisposal disposal)
{
    int32_t written = 0;
    if (openPath(path, writeAccess)) {
        written = write(data, length);
        // Committing before close makes the result available. A short write fails the commit, so
        // the function returns the full length or 0. The close after it only resets the state.
        if (!commitReplacement())
            written = 0;
        close();
    }
    // Runs even when the open failed: with freeData, the caller gives up the block in each case,
    // and it must come from malloc.
    if (disposal == freeData)
        std::free(const_cast<void*>(data));
    return written;
}

int32_t File::copyFile(const char* targetFormat, const char* sourcePath, ...)
{
    char target[pathCapacity];
    va_list args;
    va_start(args, sourcePath);
    formatPath(target, targetFormat, args);
    va_end(args);

    // The copy runs with key 0, and the object's own scrambler is put back whether or not the copy
    // succeeds.
    Scrambler saved = scrambler_;
    scrambler_.setKey(0);
    int32_t length = 0;
    int32_t result = -1;
    // The result counts the bytes not saved: for a 5000-byte source, 0 after success and 5000
    // after a failed save. It stays -1 if the source cannot be loaded. saveWholePath frees the
    // data.
    if (void* data = loadWholePath(sourcePath, &length))
        result = length - saveWholePath(target, data, length, freeData);
    scrambler_ = saved;
    return result;
}

ZipEntry* File::openMemory(void* data, int32_t size) { return attachMemory(static_cast<uint8_t*>(data), size, true); }

ZipEntry* File::openMemory(const void* data, int32_t size)
{
    // The cast only lets both kinds of block share one pointer; the false flag makes write refuse
    // this one.
    return attachMemory(static_cast<uint8_t*>(const_cast<void*>(data)), size, false);
}

ZipEntry* File::attachMemory(uint8_t* data, int32_t size, bool writable)
{
    close();
    // The block is neither copied nor freed here, so it must outlive its use through this object.
    memory_ = data;
    memorySize_ = data && size > 0 ? size : 0;
    memoryWritable_ = writable;
    if (!memory_) {
        error_ = notAnArchive;
        return nullptr;
    }
    return scanZip() ? entries_ : nullptr;
}

ZipEntry* File::openZip(const char* pathFormat, ...)
{
    char path[pathCapacity];
    va_list args;
    va_start(args, pathFormat);
    formatPath(path, pathFormat, args);
    va_end(args);
    // An archive's directory lies at its end and its entries are reached by jumps, so reading
    // ahead in sequence would not pay.
    if (!openPath(path, shareRead | randomAccess))
        return nullptr;
    return scanZip() ? entries_ : nullptr;
}

} // namespace orvan
