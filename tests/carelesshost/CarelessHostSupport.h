#pragma once

// A plain tone through the built Orvan.so, rendered the same way before and after the odd
// calls a careless host makes, so a test can tell that the sound survived them.

#include "tests/synthhost/SynthHostSupport.h"

#include <cmath>
#include <vector>

namespace orvan::carelesshost {

using namespace synthhost;

constexpr int32_t kBlock = 512;
constexpr int kKey = 69;

// The sine preset as a bank chunk.
inline std::vector<uint8_t> sineChunk(bool isPreset = false)
{
    auto r = sineRecord();
    ChunkDirectories directories;
    directories.build(*r);
    PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(*r, directories, isPreset, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The sine preset loaded, resumed, ready for a note.
inline std::unique_ptr<Plugin> sineHost(const testhost::HostConfig& config = {})
{
    std::string error;
    auto p = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", config, &error);
    EXPECT_TRUE(p) << error;
    if (!p)
        return p;
    p->setSampleRate(kRate);
    p->setBlockSize(kBlock);
    p->setChunk(sineChunk(), false);
    p->resume();
    return p;
}

// One key held for a while: the left channel.
inline std::vector<float> playTone(Plugin& p, double seconds = 0.3)
{
    p.noteOn(0, kKey, 100);
    auto out = p.renderSeconds(seconds);
    p.noteOff(0, kKey);
    p.renderSeconds(0.2);
    return out[0];
}

inline bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The tone is there, at its pitch, and finite: the instance plays its preset.
inline void expectTone(const std::vector<float>& out)
{
    ASSERT_TRUE(allFinite(out));
    const auto steady = slice(out, 0.1, 0.3);
    ASSERT_GT(peak(steady), 0.05);
    EXPECT_NEAR(zeroCrossingFrequency(steady), 440.0, 0.5);
}

} // namespace orvan::carelesshost
