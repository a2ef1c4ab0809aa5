#pragma once

// Measures of the master chain's output taken through the test host.

#include "engine/preset/PresetTypes.h"
#include "tests/synthhost/SynthHostSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace orvan::chainhost {

using namespace synthhost;

// The host parameter with this long name, -1 when there is none.
inline int32_t parameterIndex(Plugin& plugin, const std::string& name)
{
    for (int32_t i = 0; i < plugin.effect()->numParams; ++i) {
        vst::VstParameterProperties p{};
        if (plugin.parameterProperties(i, p) && name == p.label)
            return i;
    }
    return -1;
}

// Sets a parameter by its long name and returns the integer the plug-in shows for it.
inline int setNamedParameter(Plugin& plugin, const std::string& name, float value)
{
    const int32_t index = parameterIndex(plugin, name);
    EXPECT_GE(index, 0) << name;
    if (index < 0)
        return 0;
    plugin.setParameter(index, value);
    return std::atoi(plugin.parameterDisplay(index).c_str());
}

inline double decibels(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

// RT60 in seconds by backward integration of the energy after a time: the least-squares
// line through the decay curve between -5 and -25 dB, extended to -60 dB. 0 without a decay.
inline double decayTime(const std::vector<float>& x, double from)
{
    const size_t start = static_cast<size_t>(from * kRate);
    if (start >= x.size())
        return 0.0;
    std::vector<double> energy(x.size() - start + 1, 0.0);
    for (size_t i = x.size(); i-- > start;)
        energy[i - start] = energy[i - start + 1] + double(x[i]) * x[i];
    if (energy[0] <= 0.0)
        return 0.0;
    double n = 0, st = 0, sl = 0, stt = 0, stl = 0;
    for (size_t i = 0; i + 1 < energy.size(); ++i) {
        const double level = 10.0 * std::log10(std::max(energy[i], 1e-300) / energy[0]);
        if (level > -5.0)
            continue;
        if (level < -25.0)
            break;
        const double t = double(i) / kRate;
        n += 1;
        st += t;
        sl += level;
        stt += t * t;
        stl += t * level;
    }
    if (n < 100)
        return 0.0;
    const double slope = (n * stl - st * sl) / (n * stt - st * st); // dB per second
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

} // namespace orvan::chainhost
