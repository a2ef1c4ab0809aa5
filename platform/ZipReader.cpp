// The ZIP side of File: a forward walk over the local headers, extraction through raw inflate.
#include "platform/File.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>
#include <zlib.h>

#include "platform/RegexPattern.h"
#include "platform/TextHelpers.h"

namespace orvan {

namespace {

// Builds the value low byte first, whatever the host's byte order: 34 12 gives 0x1234.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, so a high top byte is not shifted into the sign bit of an
// int.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

bool inflateRaw(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t outputSize)
{
    z_stream stream{};
    // Negative window bits select raw deflate data, without the zlib header and checksum, which is
    // how ZIP stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = inputSize;
    stream.next_out = output;
    stream.avail_out = outputSize;
    // One call is enough because the whole input and the whole output buffer are at hand. Data
    // that would exceed outputSize does not reach Z_STREAM_END, and data that falls short fails
    // the total_out comparison.
    const int result = inflate(&stream, Z_FINISH);
    const bool complete = result == Z_STREAM_END && stream.total_out == outputSize;
    inflateEnd(&stream);
    return complete;
}

} // namespace

// A short read counts as failure, also at the end of the file.
bool File::readExact(void* buffer, int32_t count) { return read(buffer, count) == count; }

// Moves forward within the file; refuses to move past its end.
bool File::skip(uint32_t count)
{
    const int32_t total = size();
    // Comparing with the remaining bytes before adding keeps the sum below within int32_t.
    if (total < 0 || count > uint32_t(total - position_))
        return false;
    const int32_t target = position_ + int32_t(count);
    if (memory_) {
        position_ = target;
        return true;
    }
    if (::lseek(fd_, target, SEEK_SET) != target)
        return false;
    position_ = target;
    return true;
}

void File::freeEntries()
{
    while (entries_) {
        // next is read before its owner is deleted; the loop leaves entries_ null, ready for a new
        // list.
        ZipEntry* next = entries_->next;
        delete entries_;
        entries_ = next;
    }
}

// Walks from the current position, record by record, choosing each step by its signature, and
// links the accepted local entries in archive order. It succeeds only if an end record was reached
// and no record before the stop was broken; otherwise the file is closed and error_ set. The sizes
// must stand in the local headers, since the walk uses them to find the next record.
bool File::scanZip()
{
    freeEntries();
    const int32_t total = size();
    bool complete = false;
    bool broken = total <= 0;
    ZipEntry* last = nullptr;
    while (!broken && position_ < total) {
        uint8_t signatureBytes[4];
        // Fewer than four bytes left is not an error in itself: after the end record the archive
        // still counts as complete.
        if (!readExact(signatureBytes, 4))
            break;
        const uint32_t signature = le32(signatureBytes);
        if (signature == ZipSignature::localHeader) {
            uint8_t header[26];
            if (!readExact(header, sizeof header)) {
                broken = true;
                break;
            }
            const uint16_t versionNeeded = le16(header + 0);
            const uint16_t flags = le16(header + 2);
            const uint16_t method = le16(header + 4);
            const uint32_t compressedSize = le32(header + 14);
            const uint32_t uncompressedSize = le32(header + 18);
            const uint16_t nameLength = le16(header + 22);
            const uint16_t extraLength = le16(header + 24);
            const uint32_t left = uint32_t(total - position_);
            // Summed in 64 bits: a compressed size of 0xFFFFFFF0 plus a name of 20 bytes would
            // wrap to 4 in 32 bits and pass.
            if (uint64_t(nameLength) + extraLength + compressedSize > left) {
                broken = true;
                break;
            }
            // An entry that needs a newer version, is encrypted or uses another method is left out
            // of the list but still stepped over, so the rest of the archive stays usable.
            const bool accepted = versionNeeded <= ZipLimits::highestVersionNeeded && !(flags & ZipLimits::encryptedFlag) &&
                                  (method == ZipLimits::methodStored || method == ZipLimits::methodDeflate);
            ZipEntry* entry = accepted ? new (std::nothrow) ZipEntry : nullptr;
            const uint16_t kept = entry ? std::min<uint16_t>(nameLength, ZipEntry::nameCapacity - 1) : 0;
            if (entry && !readExact(entry->name, kept)) {
                delete entry;
                broken = true;
                break;
            }
            // Skips the part of the name that did not fit, or the whole name when no entry is
            // kept, so position_ lands on the data.
            if (!skip(uint32_t(nameLength - kept) + extraLength)) {
                delete entry;
                broken = true;
                break;
            }
            if (entry) {
                entry->name[kept] = '\0';
                entry->dataOffset = position_;
                entry->compressedSize = compressedSize;
                entry->uncompressedSize = uncompressedSize;
                entry->stored = method == ZipLimits::methodStored;
                entry->previous = last;
                (last ? last->next : entries_) = entry;
                last = entry;
            }
            broken = !skip(compressedSize);
        } else if (signature == ZipSignature::centralHeader) {
            uint8_t lengths[6];
            // The three lengths (name, extra field, comment) begin 28 bytes into the record: 4 of
            // signature and 24 skipped. The 12 fixed bytes after them complete the 46-byte header,
            // and the variable parts follow.
            broken = !skip(24) || !readExact(lengths, 6) ||
                     !skip(uint32_t(le16(lengths)) + le16(lengths + 2) + le16(lengths + 4) + 12);
        } else if (signature == ZipSignature::dataDescriptor) {
            broken = !skip(12);
        } else if (signature == ZipSignature::endOfCentralDirectory) {
            uint8_t commentLength[2];
            if (!skip(16) || !readExact(commentLength, 2)) {
                broken = true;
                break;
            }
            complete = true;
            // A comment cut short still leaves a complete archive.
            if (!skip(le16(commentLength)))
                break;
        } else {
            // An unknown signature ends the walk without marking it broken, so extra bytes after
            // the end record are tolerated, while the same before it leaves complete false.
            break;
        }
    }
    if (complete && !broken)
        return true;
    close();
    error_ = notAnArchive;
    return false;
}

// Adds the sizes declared in the headers without unpacking anything; entries left out by scanZip
// do not count.
uint64_t File::unpackedSize() const
{
    uint64_t sum = 0;
    if (isOpen())
        for (const ZipEntry* entry = entries_; entry; entry = entry->next)
            sum += entry->uncompressedSize;
    return sum;
}

// Returns a malloc block that the caller releases with std::free, or null with *outSize at 0. An
// empty entry can still give a non-null block, so test the pointer and not the size. Moves the
// file position.
void* File::extractEntry(const ZipEntry* entry, int32_t* outSize)
{
    if (outSize)
        *outSize = 0;
    if (!isOpen() || !entry)
        return nullptr;
    const int32_t total = size();
    // Once these bounds hold, both sizes fit the int32_t casts below.
    if (entry->dataOffset < 0 || entry->dataOffset > total || entry->compressedSize > uint32_t(total - entry->dataOffset) ||
        entry->uncompressedSize > uint32_t(INT32_MAX))
        return nullptr;
    // Checked before allocating: stored data must have equal sizes, and a deflated entry may not
    // claim more than the permitted multiple of its compressed size.
    if (entry->stored ? entry->uncompressedSize != entry->compressedSize
                      : uint64_t(entry->uncompressedSize) > uint64_t(entry->compressedSize) * ZipLimits::maxDeflateRatio)
        return nullptr;

    const uint32_t length = entry->uncompressedSize;
    // malloc(0) may return null, which would look like a lack of memory; one byte avoids that.
    auto* output = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!output)
        return nullptr;
    bool ok = false;
    if (seek(entry->dataOffset, fromBegin) == entry->dataOffset || length == 0) {
        if (entry->stored) {
            ok = length == 0 || readExact(output, int32_t(length));
        } else if (auto* input = static_cast<uint8_t*>(std::malloc(entry->compressedSize ? entry->compressedSize : 1))) {
            ok = (entry->compressedSize == 0 || readExact(input, int32_t(entry->compressedSize))) &&
                 inflateRaw(input, entry->compressedSize, output, length);
            std::free(input);
        }
    }
    if (!ok) {
        std::free(output);
        return nullptr;
    }
    if (outSize)
        *outSize = int32_t(length);
    return output;
}

// nameFormat is a printf format, so a literal percent sign must be doubled. The first match in
// archive order wins.
void* File::extract(const char* nameFormat, int32_t* outSize, ...)
{
    char name[ZipEntry::nameCapacity];
    va_list args;
    va_start(args, outSize);
    // The name is cut at the same length as the names kept by scanZip, so an overlong name still
    // matches its shortened entry.
    std::vsnprintf(name, sizeof name, nameFormat, args);
    va_end(args);
    if (outSize)
        *outSize = 0;
    if (!isOpen() || !entries_)
        return nullptr;

    const ZipEntry* found = nullptr;
    // A leading '#' makes the rest a regular expression; any other name is compared whole,
    // ignoring ASCII case.
    if (name[0] == '#') {
        // A pattern that does not compile finds nothing; no exception leaves this call.
        try {
            RegexPattern pattern;
            pattern.compile(name + 1);
            for (const ZipEntry* entry = entries_; entry && !found; entry = entry->next)
                if (pattern.matches(entry->name))
                    found = entry;
        } catch (const std::exception&) { // an invalid pattern, or no memory for it
            return nullptr;
        }
    } else {
        for (const ZipEntry* entry = entries_; entry && !found; entry = entry->next)
            if (compareNoCase(entry->name, name) == 0)
                found = entry;
    }
    return found ? extractEntry(found, outSize) : nullptr;
}

} // namespace orvan
