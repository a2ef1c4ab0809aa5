#pragma once

// Signals for the insert units and the measures taken of what they return.

#include "plugin/model/Module.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace orvan::inserts {

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 256;

struct Stereo {
    std::vector<float> left, right;
};

inline std::vector<float> sine(double hz, double amplitude, size_t n, double rate = kRate)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return x;
}

// Runs the unit in place block by block over both channels.
inline Stereo runInPlace(Module& unit, Stereo s, int32_t block = kBlock)
{
    for (size_t at = 0; at < s.left.size(); at += size_t(block)) {
        const int32_t n = int32_t(std::min(size_t(block), s.left.size() - at));
        float* io[2] = {s.left.data() + at, s.right.data() + at};
        unit.process(io, io, n, 0);
    }
    return s;
}

// The complex amplitude of one frequency over the samples from..to, under a Hann window.
inline std::complex<double> phasor(const std::vector<float>& x, double hz, size_t from, size_t to, double rate = kRate)
{
    const double w = 2.0 * std::numbers::pi * hz / rate;
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    const size_t n = to - from;
    for (size_t i = 0; i < n; ++i) {
        const double h = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1));
        sum += h * double(x[from + i]) * std::polar(1.0, -w * double(from + i));
        windowSum += h;
    }
    return 2.0 * sum / windowSum;
}

// The amplitude of one frequency over the last seconds of x.
inline double toneAmplitude(const std::vector<float>& x, double hz, double seconds = 0.25, double rate = kRate)
{
    const size_t n = std::min(x.size(), size_t(seconds * rate));
    return std::abs(phasor(x, hz, x.size() - n, x.size(), rate));
}

inline double decibels(double x) { return 20.0 * std::log10(std::max(x, 1e-30)); }

inline bool allFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

} // namespace orvan::inserts
