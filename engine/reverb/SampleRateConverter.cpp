#include "engine/reverb/SampleRateConverter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvan {

void SampleRateConverter::setSourceRate(float rate)
{
    if (!(rate > 0.0f))
        return;
    sourceRate_ = rate;
    enabled_ = false;
    configure();
}

void SampleRateConverter::setTargetRate(float rate)
{
    if (!(rate > 0.0f))
        return;
    targetRate_ = rate;
    enabled_ = false;
    configure();
}

void SampleRateConverter::configure()
{
    filter_.setSampleRate(std::max(sourceRate_, targetRate_));
    filter_.designLowpass(std::min(sourceRate_, targetRate_) * 0.5f, 0.8f);
    step_ = static_cast<double>(sourceRate_) / targetRate_;
    position_ = kStartPosition;
    latency_ = static_cast<int32_t>(targetRate_ / 12000.0f + 0.5f) + 1;
}

bool SampleRateConverter::allocate(int32_t largestSource, int32_t largestTarget)
{
    largestSource = std::max(largestSource, 0);
    largestTarget = std::max(largestTarget, 0);
    const int32_t historySize = largestSource + 10;
    const int32_t ringSize = largestTarget + 2 * latency_;
    // Storage is only replaced when it grows, so a rebuild at an equal size allocates nothing.
    if (historySize > historyCapacity_) {
        history_.reset(new (std::nothrow) float[static_cast<size_t>(historySize)]);
        historyCapacity_ = history_ ? historySize : 0;
    }
    if (ringSize > ringCapacity_) {
        ring_.reset(new (std::nothrow) float[static_cast<size_t>(ringSize)]);
        ringCapacity_ = ring_ ? ringSize : 0;
    }
    if (!history_ || !ring_) {
        largestSource_ = largestTarget_ = ringSize_ = 0;
        return false;
    }
    largestSource_ = largestSource;
    largestTarget_ = largestTarget;
    ringSize_ = ringSize;
    clear();
    return true;
}

void SampleRateConverter::resetRing()
{
    readPosition_ = 0;
    writePosition_ = ringSize_ > 0 ? latency_ % ringSize_ : 0;
}

void SampleRateConverter::clear()
{
    filter_.clear();
    if (history_)
        std::memset(history_.get(), 0, sizeof(float) * static_cast<size_t>(historyCapacity_));
    if (ring_)
        std::memset(ring_.get(), 0, sizeof(float) * static_cast<size_t>(ringCapacity_));
    position_ = kStartPosition;
    resetRing();
}

template <typename Put>
int32_t SampleRateConverter::interpolate(const float* source, int32_t n, int32_t limit, Put&& put)
{
    n = std::clamp(n, 0, largestSource_);
    float* h = history_.get();
    if (sourceRate_ > targetRate_)
        filter_.process(source, h + kKept, n);
    else
        std::memcpy(h + kKept, source, sizeof(float) * static_cast<size_t>(n));

    const double start = position_;
    int32_t count = static_cast<int32_t>((n + 1 - start) / step_ + 1.0);
    count = std::clamp(count, 0, limit);
    double p = start;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = static_cast<int32_t>(p);
        const float f = static_cast<float>(p - i);
        const float ym = h[i - 1], y0 = h[i], y1 = h[i + 1], y2 = h[i + 2];
        const float out = y0 + f * (y1 - ym) * 0.5f +
                          f * f * (ym - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) +
                          f * f * f * (3.0f * (y0 - y1) + y2 - ym) * 0.5f;
        put(out);
        p += step_;
    }
    position_ = start + count * step_ - n;
    if (position_ < 1.0) // only after a clamped count: the oldest kept sample is index 0
        position_ = 1.0;
    std::memmove(h, h + n, sizeof(float) * kKept);
    return count;
}

int32_t SampleRateConverter::convert(const float* source, float* destination, int32_t n)
{
    if (passThrough()) {
        n = std::clamp(n, 0, largestTarget_);
        std::memmove(destination, source, sizeof(float) * static_cast<size_t>(n));
        return n;
    }
    if (!history_)
        return 0;
    return interpolate(source, n, largestTarget_, [&destination](float v) { *destination++ = v; });
}

void SampleRateConverter::convertAdd(const float* source, int32_t n, float* destination, int32_t m)
{
    if (passThrough()) {
        const int32_t count = std::min(n, m);
        for (int32_t i = 0; i < count; ++i)
            destination[i] += source[i];
        return;
    }
    if (!history_ || !ring_ || ringSize_ <= 0)
        return;
    float* ring = ring_.get();
    const int32_t size = ringSize_;
    int32_t w = writePosition_;
    interpolate(source, n, size, [&](float v) {
        ring[w] = v;
        if (++w >= size)
            w = 0;
    });
    writePosition_ = w;
    m = std::clamp(m, 0, size);
    int32_t r = readPosition_;
    for (int32_t i = 0; i < m; ++i) {
        destination[i] += ring[r];
        ring[r] = 0.0f;
        if (++r >= size)
            r = 0;
    }
    readPosition_ = r;
}

} // namespace orvan
