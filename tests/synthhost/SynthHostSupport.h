#pragma once

// The built Orvan.so in the test host, with presets written as host chunks and the measures
// the engine tests take of its output.

#include "engine/preset/PresetBytes.h"
#include "engine/synth/InitialPreset.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetChunkReader.h"
#include "plugin/model/PresetRecord.h"
#include "tools/testhost/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace orvan::synthhost {

using testhost::Plugin;
constexpr float kRate = 44100.0f;

inline std::unique_ptr<Plugin> loadOrvan(int32_t block = 512)
{
    std::string error;
    auto plugin = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    EXPECT_TRUE(plugin) << error;
    if (plugin) {
        plugin->setSampleRate(kRate);
        plugin->setBlockSize(block);
    }
    return plugin;
}

// The built-in sound with the bank defaults, the start of every test preset.
inline std::unique_ptr<PresetRecord> initialRecord()
{
    auto r = std::make_unique<PresetRecord>();
    r->clear();
    r->setBankDefaults(kFallbackSkinName);
    fillInitialPreset(*r);
    return r;
}

// A pure tone: the first slot plays a sine, no filter, flat envelope, no random start, no
// reverb.
inline std::unique_ptr<PresetRecord> sineRecord()
{
    using namespace preset;
    auto r = initialRecord();
    std::memset(r->oscName(0), 0, PresetRecord::kOscNameSize);
    std::strcpy(r->oscName(0), "OSC/BASIC_SINE");
    r->osc[0][kOscStartHigh] = 0;
    LayerSection& l = r->layer[0];
    l.filter[kFilterOn] = 0;
    l.amp[kAmpAttack] = 0;
    l.amp[kAmpDecay] = 0;
    l.amp[kAmpSustain] = 127;
    l.amp[kAmpSpread] = 0;
    l.amp[kAmpVelocity] = 0;
    l.amp[kAmpRelease] = 20;
    r->prop.velocityToVolume = 0;
    r->vibrato[kVibratoSource] = 0;
    r->reverb[kReverbOn] = 0;
    return r;
}

// Loads the record as a bank, so the bank properties (tuning, polyphony) come too.
inline void loadRecord(Plugin& plugin, PresetRecord& record)
{
    ChunkDirectories directories;
    directories.build(record);
    PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(record, directories, false, &data);
    ASSERT_GT(size, 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    plugin.setChunk(std::vector<uint8_t>(bytes, bytes + size), false);
}

inline std::vector<float> slice(const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const auto a = static_cast<size_t>(fromSeconds * kRate);
    const auto b = std::min(x.size(), static_cast<size_t>(toSeconds * kRate));
    return a < b ? std::vector<float>(x.begin() + long(a), x.begin() + long(b)) : std::vector<float>{};
}

// Rising zero crossings, interpolated, over the whole slice.
inline double zeroCrossingFrequency(const std::vector<float>& x)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) / ((last - first) / kRate) : 0.0;
}

// Amplitude of one frequency under a Hann window.
inline double toneAmplitude(const std::vector<float>& x, double hz)
{
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        const double h = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1));
        re += h * x[i] * std::cos(w * double(i));
        im -= h * x[i] * std::sin(w * double(i));
        windowSum += h;
    }
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

inline double peak(const std::vector<float>& x)
{
    double p = 0.0;
    for (float v : x)
        p = std::max(p, double(std::fabs(v)));
    return p;
}

inline double rms(const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += double(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / double(x.size()));
}

inline double keyFrequency(double key, double a4 = 440.0) { return a4 * std::pow(2.0, (key - 69.0) / 12.0); }

} // namespace orvan::synthhost
