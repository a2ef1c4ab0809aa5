/*
 * Writes new files that appear complete or not at all, and never replace an existing one. The data
 * goes to a temporary file in the target folder, which is then hard-linked to its final name and
 * unlinked. Folders are joined to names directly, so they must end with a slash.
 */
#include "editor/news/NewFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Scrambler.h"
#include "platform/TextHelpers.h"

namespace orvan {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr int kMaxFreeNameTries = 99;
constexpr size_t kWriteChunk = 64 * 1024;

// Scrambles a copy, leaving the caller's data unchanged. After a short write of, say, 40000 bytes,
// the next chunk is scrambled afresh from offset 40000, so the output doesn't depend on how the
// writes were split.
bool writeAll(int fd, const uint8_t* data, size_t size, const Scrambler* scrambler)
{
    std::vector<uint8_t> chunk;
    for (size_t done = 0; done < size;) {
        size_t count = size - done < kWriteChunk ? size - done : kWriteChunk;
        const uint8_t* bytes = data + done;
        if (scrambler && scrambler->isOn()) {
            chunk.assign(bytes, bytes + count);
            scrambler->apply(chunk.data(), count, int64_t(done));
            bytes = chunk.data();
        }
        const ssize_t written = ::write(fd, bytes, count);
        // Interrupted before anything was written, so the same chunk is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

// A complete temporary file in folder; empty when it could not be written.
std::string writeTemporary(const std::string& folder, const uint8_t* data, size_t size, const Scrambler* scrambler)
{
    std::string path = folder + ".incoming.XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC); // O_CREAT | O_EXCL
    if (fd < 0)
        return {};
    // The mode is set explicitly because mkostemp creates files for the owner alone. Flushing here
    // puts the content on disk before the final name exists.
    bool ok = ::fchmod(fd, kFileMode) == 0 && writeAll(fd, data, size, scrambler) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

} // namespace

bool writeNewFile(const std::string& folder, const char* name, const uint8_t* data, size_t size,
                  const Scrambler* scrambler)
{
    if (!name || !name[0])
        return false;
    const std::string temporary = writeTemporary(folder, data, size, scrambler);
    if (temporary.empty())
        return false;
    // link fails with EEXIST instead of replacing what is there.
    const bool linked = ::link(temporary.c_str(), (folder + name).c_str()) == 0;
    ::unlink(temporary.c_str());
    return linked;
}

// Tries "kick.wav", then "kick (2).wav" up to "kick (99).wav". Linking both tests and claims a
// name in one step, so no other process can take it in between. outPath is set only on success.
bool writeFileUnderFreeName(const std::string& folder, const char* name, const uint8_t* data, size_t size,
                            std::string* outPath)
{
    if (!name || !name[0])
        return false;
    const std::string temporary = writeTemporary(folder, data, size, nullptr);
    if (temporary.empty())
        return false;
    const std::string whole = name;
    const size_t dot = whole.find_last_of('.');
    // A dot at the very start belongs to the name, so ".notes" becomes ".notes (2)".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? whole.substr(0, dot) : whole;
    const std::string extension = hasExtension ? whole.substr(dot) : std::string();
    bool linked = false;
    for (int n = 1; n <= kMaxFreeNameTries && !linked; ++n) {
        const std::string candidate =
            folder + (n == 1 ? whole : stem + " (" + std::to_string(n) + ")" + extension);
        if (::link(temporary.c_str(), candidate.c_str()) == 0) {
            linked = true;
            if (outPath)
                *outPath = candidate;
        } else if (errno != EEXIST) {
            // Another name wouldn't help against errors other than a taken one.
            break;
        }
    }
    ::unlink(temporary.c_str());
    return linked;
}

// Keeps what follows the last slash or backslash, so "a\b/kick.wav" gives "kick.wav". An empty
// result means there is no usable name.
std::string safeBaseName(const char* path)
{
    if (!path)
        return {};
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    std::string name = base;
    sanitizeFileName(name.data());
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (name == "." || name == "..")
        return {};
    return name;
}

} // namespace orvan
