/*
 * Measures how much of a stereo pair remains from its first audible frame; the right buffer is
 * scanned only when the left one gives 0.
 */
#include "plugin/model/AudibleLength.h"

#include <cmath>

namespace orvan {

namespace {
int32_t audibleFrom(const float* buffer, int32_t frames)
{
    if (!buffer)
        return 0;
    for (int32_t i = 0; i < frames; ++i)
        if (std::fabs(buffer[i]) >= kAudibleThreshold)
            return frames - i;
    return 0;
}
} // namespace

int32_t audibleLength(const float* const* pair, int32_t frames)
{
    if (const int32_t left = audibleFrom(pair[0], frames))
        return left;
    return audibleFrom(pair[1], frames);
}

} // namespace orvan
