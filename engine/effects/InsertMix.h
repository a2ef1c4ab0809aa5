#pragma once

#include <cmath>
#include <cstdint>

namespace orvan {

// Insert units add wet x their signal plus a dry term into the destination. Processing in
// place, the destination already holds the input, so only the missing -(1 - dry) is added.
inline float dryTerm(float** output, float** input, float dry)
{
    return input[0] == output[0] ? -(1.0f - dry) : dry;
}

// Channels a unit can run on: 2 when both sides have a right buffer, 1 for a left one only,
// 0 when there is nothing to process.
inline int32_t insertChannels(float** output, float** input)
{
    if (!output || !input || !output[0] || !input[0])
        return 0;
    return output[1] && input[1] ? 2 : 1;
}

// trunc(x) without a library call: floats of 2^23 and more are whole already.
inline float truncTowardZero(float x)
{
    return std::fabs(x) < 8388608.0f ? static_cast<float>(static_cast<int32_t>(x)) : x;
}

// frac(x) for phases computed off the sample loop; NaN becomes 0.
inline float wrapPhase(float x)
{
    x -= std::floor(x);
    return x >= 0.0f && x < 1.0f ? x : 0.0f;
}

// One step of a sweep's phase, with the step already limited to 0..1.
inline float advancePhase(float phase, float step)
{
    phase += step;
    return phase >= 1.0f ? phase - 1.0f : phase;
}

} // namespace orvan
