/*
 * Turns a block of samples into smoothed decibel levels and maps those levels to columns of a
 * logarithmic axis. setInput stores the windowed samples, and update transforms a copy of them, so
 * it can run repeatedly on one input while the smoothing settles. The two column mappings are
 * static and share one scale, on which 1024 spans the whole width.
 */
#include "editor/analysers/SpectrumAnalysis.h"

#include "editor/analysers/RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace orvan {

namespace {
constexpr double kDefaultSampleRate = 44100.0;
const double kLogSpan = std::log10(1024.0);
} // namespace

// Close to 0 at i = 0 (0.00006) and 1 at i = count / 2.
float SpectrumAnalysis::window(int32_t i, int32_t count)
{
    const float step = float(2.0 * std::numbers::pi / count);
    const double phi = double(i) * double(step);
    return float(0.35875 - 0.48829 * std::cos(phi) + 0.14128 * std::cos(2.0 * phi) - 0.01168 * std::cos(3.0 * phi));
}

void SpectrumAnalysis::setInput(const float* samples, int32_t count)
{
    count = std::clamp(count, 0, kBufferSize);
    if (!samples) {
        // level_ keeps its old values until the next update.
        std::fill_n(windowed_, count, 0.0f);
        std::fill_n(smoothed_, kBufferSize, 0.0f);
        return;
    }
    if (count != windowCount_) {
        for (int32_t i = 0; i < count; ++i)
            windowTable_[i] = window(i, count);
        windowCount_ = count;
    }
    for (int32_t i = 0; i < count; ++i)
        windowed_[i] = windowTable_[i] * samples[i];
}

void SpectrumAnalysis::update()
{
    std::memcpy(work_, windowed_, sizeof(float) * kFftSize);
    realFft(work_, kFftSize);
    for (int32_t k = 1; k <= kEntries; ++k) {
        const int32_t e = k - 1;
        const float re = work_[k], im = work_[kFftSize - k];
        const float power = re * re + im * im;
        // Each update covers a quarter of the remaining distance: from 0 towards 1 it goes 0.25,
        // then 0.4375.
        smoothed_[e] += (power - smoothed_[e]) * kSmoothing;
        // The tiny addend keeps the logarithm finite at zero power, which gives -120 and is raised
        // to 0; a power of 1 gives 80.
        const float db = 10.0f * std::log10(smoothed_[e] + 1e-20f) + kFloorDb;
        level_[e] = db < 0.0f || !std::isfinite(db) ? 0.0f : db;
    }
}

int32_t SpectrumAnalysis::topBin(double sampleRate)
{
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        sampleRate = kDefaultSampleRate;
    const double bin = std::trunc(double(kTopFrequency) / sampleRate * kFftSize);
    return int32_t(std::clamp(bin, 1.0, double(kEntries)));
}

SpectrumAnalysis::Columns SpectrumAnalysis::binToColumns(int32_t entry, int32_t span)
{
    if (entry > 1024 || entry < 0)
        return {span, span};
    // An entry ends where the next begins, so there are no gaps: with span 305, entry 0 covers
    // columns 0 to 29 and entry 1 covers 30 to 47.
    return {int32_t(std::trunc(span * std::log10(entry + 1.0) / kLogSpan)),
        int32_t(std::trunc(span * std::log10(entry + 2.0) / kLogSpan))};
}

int32_t SpectrumAnalysis::columnToBin(int32_t column, int32_t span)
{
    if (column >= span - 1)
        return -1;
    // Inverse of binToColumns: with span 305, column 40 gives 2.48, cut to 2, hence entry 1.
    return int32_t(std::trunc(std::pow(1024.0, double(column) / span))) - 1;
}

} // namespace orvan
