/*
 * Runs second-order filters whose coefficients can change while sound passes through. A design
 * call saves the running set in old_, then writes new coefficients into current_, whose states
 * carry on. The next process call runs both sets over the same input, blends them and ends the
 * fade. Without a fade there is one plain run, and processPair can do two filters together. Set
 * the sample rate before designing, since it is folded into the coefficients.
 */
#include "engine/reverb/CrossfadeBiquad.h"

#include "engine/core/CpuLanes.h"
#include "engine/reverb/BiquadKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvan {

namespace {
// An s1 smaller than this becomes zero at the end of a run, so a silent tail does not linger in
// slow denormal numbers.
constexpr float kStateFloor = 1e-34f;
}

void CrossfadeBiquad::setSampleRate(float sampleRate)
{
    // The negated test also turns away NaN. Coefficients already designed stay as they are until
    // the next design call.
    if (!(sampleRate > 0.0f))
        return;
    sampleRate_ = sampleRate;
    inverseRate_ = 1.0f / sampleRate;
}

void CrossfadeBiquad::beginRedesign()
{
    // A second redesign before the next block keeps the first saved set, so the fade still starts
    // from the filter last heard.
    if (fading_)
        return;
    old_ = current_;
    fading_ = true;
}

float CrossfadeBiquad::warped(float frequency) const
{
    // The tangent grows without bound towards half the sample rate, so the frequency stops just
    // below it.
    const float limited = std::min(frequency, 0.499f * sampleRate_);
    return std::tan(kPi * limited * inverseRate_);
}

void CrossfadeBiquad::designLowpass(float frequency, float q)
{
    beginRedesign();
    const float k = warped(frequency);
    const float kk = k * k;
    const float e = 1.0f / (k * (k + q) + 1.0f);
    // The gain at DC is 1. With k = 1 and q = 1, e is 1/3, the b values sum to 4/3, f1 is 0 and f2
    // is -1/3, giving (4/3) / (1 + 1/3) = 1.
    current_.b0 = e * kk;
    current_.b1 = 2.0f * e * kk;
    current_.b2 = e * kk;
    current_.f1 = -2.0f * e * (kk - 1.0f);
    current_.f2 = -e * (kk + 1.0f - k * q);
}

void CrossfadeBiquad::designHighpass(float frequency, float q)
{
    beginRedesign();
    const float k = warped(frequency);
    const float kk = k * k;
    const float e = 1.0f / (k * (k + q) + 1.0f);
    // The three b values sum to zero, which blocks DC.
    current_.b0 = e;
    current_.b1 = -2.0f * e;
    current_.b2 = e;
    current_.f1 = -2.0f * e * (kk - 1.0f);
    current_.f2 = -e * (kk + 1.0f - q * k);
}

void CrossfadeBiquad::run(Set& set, const float* input, float* output, int32_t frames)
{
    float s1 = set.s1, s2 = set.s2;
    const float b0 = set.b0, b1 = set.b1, b2 = set.b2, f1 = set.f1, f2 = set.f2;
    for (int32_t i = 0; i < frames; ++i) {
        const float w = input[i] + f1 * s1 + f2 * s2;
        output[i] = b0 * w + b1 * s1 + b2 * s2;
        s2 = s1;
        s1 = w;
    }
    if (std::fabs(s1) < kStateFloor)
        s1 = 0.0f;
    set.s1 = s1;
    set.s2 = s2;
}

void CrossfadeBiquad::runPair(Set& a, Set& b, const float* inputA, const float* inputB, float* outputA,
                              float* outputB, int32_t frames)
{
    int32_t done = 0;
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled())
        done = biquad::runPairFoursAvx2(a, b, inputA, inputB, outputA, outputB, frames);
    else
#endif
#if ORVAN_HAVE_SSE2_LANES
        done = biquad::runPairFours(a, b, inputA, inputB, outputA, outputB, frames);
#endif
    // Called even when no samples are left, because the vector kernels do not floor the states.
    run(a, inputA + done, outputA + done, frames - done);
    run(b, inputB + done, outputB + done, frames - done);
}

void CrossfadeBiquad::processPair(CrossfadeBiquad& a, CrossfadeBiquad& b, const float* inputA, const float* inputB,
                                  float* outputA, float* outputB, int32_t frames)
{
    if (frames <= 0)
        return;
    if (a.fading_ || b.fading_) {
        a.process(inputA, outputA, frames);
        b.process(inputB, outputB, frames);
        return;
    }
    runPair(a.current_, b.current_, inputA, inputB, outputA, outputB, frames);
}

void CrossfadeBiquad::process(const float* input, float* output, int32_t frames)
{
    if (frames <= 0)
        return;
    if (!fading_) {
        run(current_, input, output, frames);
        return;
    }
    // The old set runs first: the new one may overwrite the input in place.
    const int32_t fade = std::min(kMaxFade, frames - kHold);
    // With 25 frames, fade is 15: ten samples come from the old set alone and fifteen are blended.
    const int32_t oldFrames = fade > 0 ? fade + kHold : frames;
    run(old_, input, scratch_, oldFrames);
    run(current_, input, output, frames);
    if (fade > 0) {
        std::memcpy(output, scratch_, sizeof(float) * kHold);
        for (int32_t k = 0; k < fade; ++k)
            output[kHold + k] = output[kHold + k] * static_cast<float>(k) / static_cast<float>(fade) +
                                scratch_[kHold + k] * static_cast<float>(fade - k) / static_cast<float>(fade);
    } else {
        std::memcpy(output, scratch_, sizeof(float) * static_cast<size_t>(frames));
    }
    fading_ = false;
}

void CrossfadeBiquad::clear()
{
    current_.s1 = current_.s2 = 0.0f;
    old_.s1 = old_.s2 = 0.0f;
    std::memset(scratch_, 0, sizeof(scratch_));
}

} // namespace orvan
