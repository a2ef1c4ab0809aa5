/*
 * Delays a signal through one circular buffer: each cell gives up its old sample as the new one
 * goes in, so a sample comes out one period later. The methods share written_, the bound past
 * which cells are still zero, so wiping stops there. Allocation can fail without an exception, so
 * valid() must be checked before process, which uses the buffer untested.
 */
#include "engine/reverb/PreDelayLine.h"

#include "engine/core/Lanes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvan {

PreDelayLine::PreDelayLine(int32_t capacity)
    : buffer_(new (std::nothrow) float[static_cast<size_t>(std::max(capacity, 1))]),
      capacity_(std::max(capacity, 1)), length_(capacity_)
{
    if (buffer_)
        std::memset(buffer_.get(), 0, sizeof(float) * static_cast<size_t>(capacity_));
}

void PreDelayLine::setLength(int32_t n)
{
    length_ = std::clamp(n, 0, capacity_);
    // A shortened line must not keep a position past its end.
    if (position_ >= period())
        position_ = 0;
    // Zeroing the cut-off tail now lets a later, longer setting read silence there instead of
    // stale samples.
    const int32_t keep = period();
    if (written_ > keep) {
        std::memset(buffer_.get() + keep, 0, sizeof(float) * static_cast<size_t>(written_ - keep));
        written_ = keep;
    }
}

void PreDelayLine::process(const float* input, float* output, int32_t frames)
{
    float* buffer = buffer_.get();
    const int32_t wrap = period();
    written_ = std::max(written_, wrap);
    while (frames > 0) {
        // A run stops at the wrap: with period 3, position 2 and 5 frames, the runs are 1, 3 and
        // 1, and position_ ends at 1.
        const int32_t run = std::min(frames, wrap - position_);
        float* cell = buffer + position_;
        int32_t k = 0;
#if ORVAN_HAVE_SSE2_LANES
        // A run's cells are distinct and apart from the input and output: four at a time.
        for (; k + 4 <= run; k += 4) {
            const Sse2Lanes t = Sse2Lanes::load(cell + k);
            Sse2Lanes::load(input + k).store(cell + k);
            t.store(output + k);
        }
#endif
        for (; k < run; ++k) {
            const float t = cell[k];
            cell[k] = input[k];
            output[k] = t;
        }
        input += run;
        output += run;
        frames -= run;
        position_ += run;
        if (position_ >= wrap)
            position_ = 0;
    }
}

void PreDelayLine::clear()
{
    if (!buffer_)
        return;
    std::memset(buffer_.get(), 0, sizeof(float) * static_cast<size_t>(std::max(written_, 1)));
}

} // namespace orvan
