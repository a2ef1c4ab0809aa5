/*
 * Packs byte buffers into a ZIP archive held in memory. add() compresses a member, appends its
 * local header, name and body to one buffer and notes its sizes and offset; finish() copies that
 * buffer and writes the central directory and end record from the notes. finish() changes no
 * state, so it may be called more than once or between adds.
 */
#include "tools/skingen/ZipWriter.h"

#include <zlib.h>

namespace orvan::skin {

namespace {

constexpr uint32_t kLocalHeader = 0x04034B50u;
constexpr uint32_t kCentralHeader = 0x02014B50u;
constexpr uint32_t kEndRecord = 0x06054B50u;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kStored = 0, kDeflated = 8;
constexpr uint16_t kDosDate = (2026 - 1980) << 9 | 1 << 5 | 1; // fixed, so builds are reproducible

// Low byte first, as ZIP requires; bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool deflateRaw(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    z_stream s{};
    // Negative window bits give a raw deflate stream without the zlib header and checksum, which
    // is what a ZIP member holds.
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // With room for the bound, a single deflate call can finish, so any other result counts as a
    // failure.
    out.resize(deflateBound(&s, uLong(in.size())));
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = uInt(in.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    const int result = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return result == Z_STREAM_END;
}

} // namespace

bool ZipWriter::add(const std::string& name, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> packed;
    if (!deflateRaw(data, packed))
        return false;
    // Deflate can make small or dense data larger; such a member is stored as it is, and so is an
    // empty one.
    const bool store = packed.size() >= data.size();
    const std::vector<uint8_t>& body = store ? data : packed;
    // The offset must be read before the header is appended: it is where the local header starts.
    Member m{name, uint32_t(crc32(0, data.data(), uInt(data.size()))), uint32_t(body.size()),
        uint32_t(data.size()), uint32_t(bytes_.size()), store ? kStored : kDeflated};
    put32(bytes_, kLocalHeader);
    put16(bytes_, kVersionNeeded);
    put16(bytes_, 0);
    put16(bytes_, m.method);
    put16(bytes_, 0);
    put16(bytes_, kDosDate);
    put32(bytes_, m.crc);
    put32(bytes_, m.packedSize);
    put32(bytes_, m.size);
    put16(bytes_, uint32_t(name.size()));
    put16(bytes_, 0);
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    members_.push_back(m);
    return true;
}

std::vector<uint8_t> ZipWriter::finish() const
{
    std::vector<uint8_t> out = bytes_;
    const uint32_t directoryStart = uint32_t(out.size());
    for (const Member& m : members_) {
        put32(out, kCentralHeader);
        put16(out, kVersionNeeded);
        put16(out, kVersionNeeded);
        put16(out, 0);
        put16(out, m.method);
        put16(out, 0);
        put16(out, kDosDate);
        put32(out, m.crc);
        put32(out, m.packedSize);
        put32(out, m.size);
        put16(out, uint32_t(m.name.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, m.offset);
        out.insert(out.end(), m.name.begin(), m.name.end());
    }
    // Taken before the end record is written, so that the record itself is not counted.
    const uint32_t directorySize = uint32_t(out.size()) - directoryStart;
    put32(out, kEndRecord);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(members_.size()));
    put16(out, uint32_t(members_.size()));
    put32(out, directorySize);
    put32(out, directoryStart);
    put16(out, 0);
    return out;
}

} // namespace orvan::skin
