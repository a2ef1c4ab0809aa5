/*
 * Delays and diffuses a signal through a circular buffer. process() splits each block where the
 * buffer wraps and hands the straight runs to runs::allpass. With length 200 and position 150, 100
 * frames become two runs of 50.
 */
#include "engine/reverb/AllpassDiffuser.h"

#include "engine/reverb/RunKernels.h"

#include <algorithm>
#include <cstring>

namespace orvan {

AllpassDiffuser::AllpassDiffuser() { clear(); }

void AllpassDiffuser::setDelay(int32_t n)
{
    length_ = std::clamp(n, kMinLength, kMaxLength);
    // A position at or past the new length would leave process() a run of zero or less.
    if (position_ >= length_)
        position_ = 0;
    // Cells beyond the length are zeroed so that a later, longer delay doesn't replay old samples.
    std::memset(buffer_ + length_, 0, sizeof(float) * static_cast<size_t>(kMaxLength - length_));
}

void AllpassDiffuser::setGain(float g) { gain_ = std::clamp(g, -1.0f, 1.0f); }

void AllpassDiffuser::process(const float* input, float* output, int32_t frames)
{
    const float g = gain_;
    while (frames > 0) {
        const int32_t run = std::min(frames, length_ - position_);
        // A run never reaches a cell it wrote, so its samples are independent.
        runs::allpass(buffer_ + position_, input, output, run, g);
        input += run;
        output += run;
        frames -= run;
        position_ += run;
        if (position_ >= length_)
            position_ = 0;
    }
    clean_ = false;
}

void AllpassDiffuser::clear()
{
    std::memset(buffer_, 0, sizeof(buffer_));
    clean_ = true;
}

} // namespace orvan
