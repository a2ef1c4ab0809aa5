/*
 * Packs zones of samples into one byte image and saves it so that the target is replaced only once
 * the new file is complete. A zone count and a 28-byte record per zone come first, and the coded
 * channel blocks follow in zone order, then channel order. Records hold block sizes but no
 * offsets, so a block's place follows from the sizes before it.
 */
#include "tools/orsenc/SampleFileWriter.h"

#include "tools/orsenc/SampleEncoder.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvan::orsenc {
namespace {

void putInt32(std::vector<uint8_t>& out, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

std::vector<uint8_t> encodeChannel(const ZoneSource& zone, const std::vector<int32_t>& samples)
{
    if (zone.wide)
        return encodeSamples24(samples.data(), samples.size());
    // This conversion does not scale: the samples must already lie in the 16-bit range, or their
    // upper bits are lost.
    std::vector<int16_t> narrow(samples.begin(), samples.end());
    return encodeSamples16(narrow.data(), narrow.size());
}

} // namespace

std::vector<uint8_t> buildSampleFile(const std::vector<ZoneSource>& zones)
{
    const size_t headerBytes = 4 + 28 * zones.size();
    std::vector<uint8_t> out(headerBytes, 0);
    putInt32(out, 0, static_cast<int32_t>(zones.size()));
    for (size_t z = 0; z < zones.size(); ++z) {
        const ZoneSource& zone = zones[z];
        const size_t h = 4 + 28 * z;
        const bool stereo = zone.channels.size() > 1;
        const auto frames = static_cast<int32_t>(zone.channels.empty() ? 0 : zone.channels[0].size());
        putInt32(out, h + 0, zone.sampleRate);
        putInt32(out, h + 4, frames);
        // A negative start is stored as 0; the loop flag below tells that apart from a real loop
        // at frame 0.
        putInt32(out, h + 8, zone.loopStart < 0 ? 0 : zone.loopStart);
        out[h + 12] = static_cast<uint8_t>(zone.rootKey);
        out[h + 13] = static_cast<uint8_t>(static_cast<int8_t>(zone.lowKey));
        out[h + 14] = static_cast<uint8_t>(static_cast<int8_t>(zone.highKey));
        out[h + 15] = static_cast<uint8_t>((zone.loopStart >= 0 ? kZoneLoops : 0) | (stereo ? kZoneStereo : 0));
        for (size_t c = 0; c < zone.channels.size() && c < 2; ++c) {
            const std::vector<uint8_t> block = encodeChannel(zone, zone.channels[c]);
            putInt32(out, h + 16 + 4 * c, static_cast<int32_t>(block.size()));
            out.insert(out.end(), block.begin(), block.end());
        }
    }
    return out;
}

bool writeSampleFile(const std::string& path, const std::vector<ZoneSource>& zones)
{
    const std::vector<uint8_t> bytes = buildSampleFile(zones);
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so each pass goes on from what is done.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // fsync comes before the rename so that the final name is not given to data still on its way
    // to the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace orvan::orsenc
