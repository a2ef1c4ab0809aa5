#pragma once

#include "engine/samples/SampleSetLoader.h"
#include "platform/File.h"
#include "tools/orsenc/SampleFileWriter.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace orvan::sampletest {

// A zone of frames samples per channel whose values come from value(channel, index).
inline orsenc::ZoneSource makeZone(int frames, int root, int low, int high, int loopStart,
                                   const std::function<int32_t(int, int)>& value, int channels = 1,
                                   int32_t sampleRate = 44100, bool wide = false)
{
    orsenc::ZoneSource z;
    z.sampleRate = sampleRate;
    z.rootKey = root;
    z.lowKey = low;
    z.highKey = high;
    z.loopStart = loopStart;
    z.wide = wide;
    z.channels.assign(channels, std::vector<int32_t>(frames));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            z.channels[c][i] = value(c, i);
    return z;
}

// Writes bytes to a temporary file and opens it as the loader's callers do.
inline bool openBytes(File& file, const std::vector<uint8_t>& bytes)
{
    char path[] = "/tmp/orvan-ors-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    const bool opened = written && file.open("%s", File::shareRead, path);
    ::unlink(path);
    return opened;
}

// A set loaded through the real loader from file bytes; its block is one exact allocation,
// so a read past a channel's guards and slack shows under AddressSanitizer.
struct LoadedSet {
    SampleSet set{};
    SampleLoadResult result = SampleLoadResult::Unreadable;
    explicit LoadedSet(const std::vector<uint8_t>& bytes)
    {
        File file;
        if (openBytes(file, bytes))
            result = loadSampleFile(file, set);
    }
    explicit LoadedSet(const std::vector<orsenc::ZoneSource>& zones) : LoadedSet(orsenc::buildSampleFile(zones)) {}
    ~LoadedSet() { unloadSampleSet(set); }
    LoadedSet(const LoadedSet&) = delete;
    LoadedSet& operator=(const LoadedSet&) = delete;
    const SampleZone* zone(int i = 0) const { return &set.zones[i]; }
};

inline void putInt32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }

} // namespace orvan::sampletest
