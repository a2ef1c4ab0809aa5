#include "engine/reverb/AllpassDiffuser.h"

#include "engine/core/Lanes.h"

#include <algorithm>
#include <cstring>

namespace orvan {

AllpassDiffuser::AllpassDiffuser() { clear(); }

void AllpassDiffuser::setDelay(int32_t n)
{
    length_ = std::clamp(n, kMinLength, kMaxLength);
    if (position_ >= length_)
        position_ = 0;
    std::memset(buffer_ + length_, 0, sizeof(float) * static_cast<size_t>(kMaxLength - length_));
}

void AllpassDiffuser::setGain(float g) { gain_ = std::clamp(g, -1.0f, 1.0f); }

void AllpassDiffuser::process(const float* input, float* output, int32_t frames)
{
    const float g = gain_;
    while (frames > 0) {
        const int32_t run = std::min(frames, length_ - position_);
        float* cell = buffer_ + position_;
        int32_t k = 0;
#if ORVAN_HAVE_SSE2_LANES
        // A run never reaches a cell it wrote, so its samples are independent: four at a time.
        const Sse2Lanes gain = Sse2Lanes::splat(g);
        for (; k + 4 <= run; k += 4) {
            const Sse2Lanes x = Sse2Lanes::load(input + k);
            const Sse2Lanes y = Sse2Lanes::load(cell + k) - gain * x;
            (x + gain * y).store(cell + k);
            y.store(output + k);
        }
#endif
        for (; k < run; ++k) {
            const float x = input[k];
            const float y = cell[k] - g * x;
            cell[k] = x + g * y;
            output[k] = y;
        }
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
