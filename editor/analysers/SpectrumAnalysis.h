#pragma once

#include <cstdint>

namespace orvan {

// The spectrum's numbers: windowing of the input, the power per bin smoothed over draws,
// the level table in decibels above -80, and the mapping between bins and pixel columns
// on a logarithmic axis.
class SpectrumAnalysis {
public:
    static constexpr int32_t kFftSize = 2048;
    static constexpr int32_t kBufferSize = 4096;
    static constexpr int32_t kEntries = kFftSize / 2 - 1; // bins 1 .. 1,023
    static constexpr float kSmoothing = 0.25f;
    static constexpr float kFloorDb = 80.0f;
    static constexpr float kTopFrequency = 16000.0f;

    // The four-term Blackman-Harris window at sample i of count.
    static float window(int32_t i, int32_t count);

    // With samples: the windowed input takes count samples (at most kBufferSize). Without:
    // the first count windowed samples and the smoothed power are cleared.
    void setInput(const float* samples, int32_t count);
    // Transforms the last window and advances the smoothing once.
    void update();

    // Level of table entry e (bin e + 1) in dB above -80, 0 for entries past the table.
    float level(int32_t entry) const { return entry >= 0 && entry < kBufferSize ? level_[entry] : 0.0f; }
    const float* windowed() const { return windowed_; }

    // The entry of the 16 kHz bin: 743 at 44,100 Hz; within 1 .. kEntries at any rate.
    static int32_t topBin(double sampleRate);

    struct Columns {
        int32_t first, last; // last exclusive
    };
    // Columns of table entry a over a logarithmic span of S columns.
    static Columns binToColumns(int32_t entry, int32_t span);
    // The entry a column shows, -1 for the columns from S - 1 on (which show level 0).
    static int32_t columnToBin(int32_t column, int32_t span);

private:
    float windowTable_[kBufferSize] = {}; // window(i, windowCount_), made when the count changes
    int32_t windowCount_ = 0;
    float windowed_[kBufferSize] = {};
    float work_[kBufferSize] = {};
    float smoothed_[kBufferSize] = {};
    float level_[kBufferSize] = {};
};

} // namespace orvan
