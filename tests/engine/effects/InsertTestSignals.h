/*
 * Generates repeatable test signals and reduces sample buffers to single numbers that tests can
 * compare. Stereo owns two channels and hands them out as the pointer pair that process calls
 * take. The generators return plain vectors that can be moved into a Stereo, and the measures read
 * one channel at a time.
 */
#pragma once

// Signals and measures shared by the insert-effect tests.

#include <cmath>
#include <cstdint>
#include <vector>

namespace orvan::inserts {

constexpr float kRate = 44100.0f;

struct Stereo {
    Stereo() = default;
    Stereo(std::vector<float> l, std::vector<float> r) : left(std::move(l)), right(std::move(r)) {}
    explicit Stereo(size_t frames, float fill = 0.0f) : left(frames, fill), right(frames, fill) {}
    std::vector<float> left, right;
    float* ptr[2] = {};
    // The pointers are refreshed at each call because a copied Stereo also copies ptr, which would
    // still point into the source's buffers. Resizing a channel makes an earlier result stale.
    float** pair()
    {
        ptr[0] = left.data();
        ptr[1] = right.data();
        return ptr;
    }
    size_t frames() const { return left.size(); }
};

inline std::vector<float> tone(double hz, size_t frames, double amplitude = 1.0, double rate = kRate)
{
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
    return x;
}

// The seed steps modulo 2^32, so equal seeds repeat the same signal. The top 24 bits, 0 to
// 16777215, map to -1 up to just below 1: 0 gives -amplitude and 8388608 gives 0.
inline std::vector<float> noise(size_t frames, uint32_t seed, float amplitude = 0.5f)
{
    std::vector<float> x(frames);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

// The amplitude of the component at hz, by a Hann-windowed correlation.
inline double amplitudeAt(const std::vector<float>& x, double hz, size_t from = 0, double rate = kRate)
{
    // from must be less than x.size().
    const size_t n = x.size() - from;
    double re = 0, im = 0, wsum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
        const double a = 2.0 * M_PI * hz * double(i) / rate;
        re += w * x[from + i] * std::cos(a);
        im += w * x[from + i] * std::sin(a);
        wsum += w;
    }
    // A sine of amplitude A correlates to A/2 times the window sum, so the factor 2 restores A;
    // hypot makes the result independent of phase.
    return 2.0 * std::hypot(re, im) / wsum;
}

inline double rms(const std::vector<float>& x, size_t from = 0)
{
    double s = 0;
    for (size_t i = from; i < x.size(); ++i)
        s += double(x[i]) * x[i];
    return x.size() > from ? std::sqrt(s / double(x.size() - from)) : 0.0;
}

inline bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

inline double maxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double d = 0;
    // Only the length both vectors share is compared.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        d = std::max(d, double(std::fabs(a[i] - b[i])));
    return d;
}

} // namespace orvan::inserts
