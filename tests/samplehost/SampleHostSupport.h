#pragma once

// The built Orvan.so pointed at a content folder through a scratch settings file, with
// presets that play one sample set plainly: no filter, a flat envelope, no random start.

#include "tests/content/TempFolder.h"
#include "tests/synthhost/SynthHostSupport.h"
#include "tools/orsenc/SampleFileWriter.h"
#include "tools/orsenc/WavReader.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace orvan::samplehost {

using namespace synthhost;

const std::string kFactorySources = std::string(ORVAN_BINARY_DIR) + "/factory-sources/";

// Parabolic arches, alternately up and down, kArchLength samples each, meeting with equal
// slopes: the value at a position p in samples, -1..1.
constexpr int kArchLength = 80;
inline double archesAt(double p)
{
    constexpr double kCurve = 16.0; // peaks of 16 x 40 x 40 = 25600
    const double k = std::floor(p / kArchLength), m = p - k * kArchLength;
    const double sign = std::fmod(k, 2.0) == 0.0 ? 1.0 : -1.0;
    return sign * kCurve * m * (kArchLength - m) / 32768.0;
}

// The content folder of these tests: the factory library as the build generated it, and beside
// its sets in "ROM" two of arches, "Arches45000" and "Arches36000" (one zone of 72000 samples
// recorded at that rate, root key 60). One folder for the whole run: the plug-in scans its
// sample library once while it stays loaded, and a host may keep it loaded between instances.
inline const std::string& testContent()
{
    static const TempFolder folder;
    static const bool made = [] {
        std::filesystem::copy(std::string(ORVAN_BINARY_DIR) + "/factory-content", folder.path(),
                              std::filesystem::copy_options::recursive);
        for (int32_t rate : {45000, 36000}) {
            orsenc::ZoneSource z;
            z.sampleRate = rate;
            z.rootKey = 60;
            z.channels.assign(1, std::vector<int32_t>(72000));
            for (int n = 0; n < 72000; ++n)
                z.channels[0][size_t(n)] = static_cast<int32_t>(std::lround(archesAt(n) * 32768.0));
            if (!orsenc::writeSampleFile(folder / ("Samples/ROM/Arches" + std::to_string(rate) + ".ors"), {z}))
                return false;
        }
        return true;
    }();
    EXPECT_TRUE(made);
    return folder.path();
}

// Points XDG_CONFIG_HOME at a scratch folder holding the plug-in's settings file (and
// XDG_CONFIG_DIRS at nothing, so no machine-wide value leaks in) while the object lives.
class ScratchSettings {
public:
    using Values = std::vector<std::pair<std::string, std::string>>;

    explicit ScratchSettings(const Values& values)
    {
        std::string text;
        for (const auto& [name, value] : values)
            text += name + "=" + escaped(value) + "\n";
        folder_.write("config/Vemo/Orvan/settings.ini", text);
        folder_.mkdir("machine");
        save("XDG_CONFIG_HOME", folder_ / "config");
        save("XDG_CONFIG_DIRS", folder_ / "machine");
    }
    ~ScratchSettings()
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;

private:
    static std::string escaped(const std::string& value)
    {
        std::string out;
        for (char c : value)
            out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
        return out;
    }
    void save(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }

    TempFolder folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The first slot plays the named set ("ROM/Pluck") at its recorded pitch and level.
inline std::unique_ptr<PresetRecord> sampleRecord(const char* setName)
{
    auto r = sineRecord();
    std::memset(r->oscName(0), 0, PresetRecord::kOscNameSize);
    std::strncpy(r->oscName(0), setName, PresetRecord::kOscNameSize - 1);
    r->osc[0][preset::kOscStartLow] = 0;
    r->osc[0][preset::kOscStartHigh] = 0;
    return r;
}

struct HostOptions {
    ScratchSettings::Values settings; // besides "ContentPath"
    float rate = kRate;
    bool offline = false; // the host reports the offline process level
};

// The plug-in with its settings file in place for its whole life; load puts in the sound before
// the plug-in is resumed, as a host restores a project.
struct SampleHost {
    ScratchSettings settings;
    std::unique_ptr<Plugin> plugin;

    SampleHost(const std::string& contentPath, const std::function<void(Plugin&)>& load,
               const HostOptions& options = {})
        : settings(withContentPath(options.settings, contentPath))
    {
        testhost::HostConfig config;
        config.processLevel = options.offline ? vst::kVstProcessLevelOffline : vst::kVstProcessLevelRealtime;
        std::string error;
        plugin = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", config, &error);
        EXPECT_TRUE(plugin) << error;
        if (!plugin)
            return;
        plugin->setSampleRate(options.rate);
        plugin->setBlockSize(512);
        load(*plugin);
        plugin->resume();
    }
    // The record as a bank, so its bank properties (tuning, quality) come too.
    SampleHost(const std::string& contentPath, PresetRecord& record, const HostOptions& options = {})
        : SampleHost(contentPath, [&](Plugin& p) { loadRecord(p, record); }, options)
    {
    }
    ~SampleHost() { plugin.reset(); }
    Plugin* operator->() const { return plugin.get(); }
    explicit operator bool() const { return plugin != nullptr; }

private:
    static ScratchSettings::Values withContentPath(ScratchSettings::Values values, const std::string& path)
    {
        values.emplace_back("ContentPath", path);
        return values;
    }
};

// A take the factory library was encoded from, channel by channel, scaled to -1..1.
inline std::vector<std::vector<float>> factoryTake(const std::string& set, int root)
{
    orsenc::WavData wav;
    std::string error;
    const std::string path = kFactorySources + set + "-" + std::to_string(root) + ".wav";
    EXPECT_TRUE(orsenc::readWav(path, wav, error)) << path << ": " << error;
    std::vector<std::vector<float>> out;
    for (const auto& channel : wav.channels) {
        out.emplace_back();
        for (int32_t v : channel)
            out.back().push_back(static_cast<float>(v) / 32768.0f);
    }
    return out;
}

// A take read at a position in samples, linearly interpolated between its samples (the player
// itself interpolates linearly at steps this far from 1 and copies at steps 1 and 2); 0 outside.
inline double takeAt(const std::vector<float>& take, double p)
{
    if (p < 0.0)
        return 0.0;
    const auto i = static_cast<size_t>(p);
    if (i + 1 >= take.size())
        return i < take.size() ? take[i] : 0.0;
    const double d = p - double(i);
    return take[i] + d * (take[i + 1] - take[i]);
}

// The plug-in's output stage ahead of the host: four one-pole high passes at 5 Hz that take
// a recording's offset out.
inline std::vector<double> throughDcBlocker(std::vector<double> x, double rate)
{
    const double a = std::sin(2.0 * std::numbers::pi * 5.0 / rate);
    double s[4] = {};
    for (double& v : x)
        for (double& state : s) {
            state += a * (v - state);
            v -= state;
        }
    return x;
}

struct Replay {
    int onset = -1;        // output sample that plays the source's first sample
    double gain = 0.0;     // output per source unit, fitted
    double residual = 1.0; // rms of what the scaled source leaves over, relative to the output's rms
};

// How well the output samples [from, to) are the source replayed at the speed (source samples
// per output sample) from one of the first 100 output samples on (a note at sample 0 sounds
// from the first control tick, 1 ms in), as the host receives it:
// the best onset, its gain and the part left unexplained. Samples for which counts() is
// false are left out of the comparison.
inline Replay replayOf(const std::vector<float>& out, const std::function<double(double)>& source, double speed,
                       size_t from, size_t to, double rate = kRate,
                       const std::function<bool(double)>& counts = [](double) { return true; })
{
    to = std::min(to, out.size());
    std::vector<double> played(to);
    for (size_t t = 0; t < to; ++t)
        played[t] = source(speed * double(t));
    played = throughDcBlocker(std::move(played), rate);
    Replay best;
    for (size_t onset = 0; onset < 100 && onset < from; ++onset) {
        double xy = 0.0, yy = 0.0, xx = 0.0;
        for (size_t t = from; t < to; ++t) {
            if (!counts(speed * double(t - onset)))
                continue;
            const double x = out[t], y = played[t - onset];
            xy += x * y;
            yy += y * y;
            xx += x * x;
        }
        if (yy <= 0.0 || xx <= 0.0)
            continue;
        const double g = xy / yy;
        const double residual = std::sqrt(std::max(0.0, xx - g * xy) / xx);
        if (residual < best.residual)
            best = {int(onset), g, residual};
    }
    return best;
}

} // namespace orvan::samplehost
