/*
 * Prepares each voice's block for a filter kernel and keeps the voice's state consistent between
 * blocks. process turns the voice's current values into target coefficients, derives per-sample
 * steps towards them, and passes both to the kernel chosen by the mode. The kernel advances the
 * states and coefficients in the voice's Element; process then clears tiny states and stores the
 * exact targets as the next block's starting point.
 */
#include "engine/filters/MultiFilter.h"

#include "engine/core/SemitoneRatio.h"
#include "engine/filters/MultiFilterKernels.h"
#include "engine/filters/VoiceFilterValues.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace orvan {

namespace {

// Shared by all instances and never lowered, so the first filter is Flt1 and numbers are not
// reused. Relaxed order is enough, as only the count itself matters.
std::atomic<int> constructedFilters{1};

// These are indices into Element::state. The lane kernels declare the same order for themselves,
// so both must change together.
enum Value { kLow, kNotch, kHigh, kBand };
enum Coefficient { kG, kK, kF, kSat };

// Nothing in the stage updates keeps a decaying tail out of the denormal range, where every
// operation is many times slower; states this small are cleared once per block instead.
constexpr float kFlushBelow = 1e-34f;

void flushTinyStates(MultiFilter::Element& e)
{
    for (auto& stage : e.state)
        for (auto& value : stage)
            for (float& x : value)
                if (std::fabs(x) < kFlushBelow)
                    x = 0.0f;
}

} // namespace

MultiFilter::MultiFilter()
{
    char text[32];
    std::snprintf(text, sizeof text, "Flt%i", constructedFilters.fetch_add(1, std::memory_order_relaxed));
    setName(text);
    setParameterCount(VoiceFilterValues::kCount);
    setParameter(VoiceFilterValues::kCut, 1.0f);
    setActiveFlag(true);
}

// Gives 2 for modes 0, 1, 9 and 10, and 4 for the rest. It must agree with the kernels' own
// choice, because F is computed from it.
int MultiFilter::oversamplingOf(int32_t mode)
{
    const int tap = mode / 3;
    return (tap == 1 || tap == 2 || stagesOf(mode) == 4) ? 4 : 2;
}

void MultiFilter::reset()
{
    Module::reset();
    for (Element& e : elements_)
        e = Element{};
}

void MultiFilter::resetVoice(int32_t voice)
{
    Module::resetVoice(voice);
    if (voice >= 0 && voice < kVoices)
        elements_[voice] = Element{};
}

void MultiFilter::setMode(int32_t mode) { mode_ = std::clamp(mode, 0, kModes - 1); }

bool MultiFilter::isVoiceActive(int32_t voice) const
{
    if (voice < 0 || voice >= kVoices)
        return false;
    const Element& e = elements_[voice];
    return std::fabs(e.state[0][kBand][0]) > 1e-10f || std::fabs(e.state[0][kBand][1]) > 1e-10f;
}

MultiFilter::Coefficients MultiFilter::targets(int32_t voice) const
{
    const VoiceFilterValues v = VoiceFilterValues::of(*this, voice);
    const float rate = sampleRate() > 0.0f ? sampleRate() : 44100.0f;
    // The cap at rate / 9 holds g to about 0.7.
    const float frequency = std::min(0.5f * noteZeroFrequency() * std::pow(semitoneRatio, 128.0f * v.cut), rate / 9.0f);
    Coefficients c;
    c.g = 2.0f * 3.14159265f * frequency / rate;
    const float b = static_cast<float>(oversamplingOf(mode_));
    // The kernel uses F as an upper limit on damping. At g = 0.4 it is 0.36 with twofold
    // oversampling and 0.68 with fourfold.
    c.F = 1.0f - (2.0f / b) * c.g * (2.0f - std::fabs(c.g));
    // Full resonance gives k = 0, no damping in the first stage; res = 1/64 gives 0.5 and res = 0
    // gives 1.
    c.k = 1.0f - std::pow(v.res, 1.0f / 6.0f);
    // Saturation fades as the frequency rises: half of v.sat at g = 0.25, none from 0.5 up.
    c.sat = (1.0f - 2.0f * std::min(c.g, 0.5f)) * v.sat;
    return c;
}

void MultiFilter::process(float** output, float** input, int32_t frames, int32_t voice)
{
    if (!output || !output[0] || frames <= 0 || voice < 0 || voice >= kVoices)
        return;
    Element& e = elements_[voice];
    const Coefficients t = targets(voice);
    if (!e.initialised) {
        for (int c = 0; c < 2; ++c) {
            e.coefficient[kG][c] = t.g;
            e.coefficient[kK][c] = t.k;
            e.coefficient[kF][c] = t.F;
            e.coefficient[kSat][c] = t.sat;
        }
        e.initialised = true;
    }
    // Each coefficient moves from its last value to its target across the block.
    const float n = static_cast<float>(frames);
    float step[4][2];
    for (int c = 0; c < 2; ++c) {
        step[kG][c] = (t.g - e.coefficient[kG][c]) / n;
        step[kK][c] = (t.k - e.coefficient[kK][c]) / n;
        step[kF][c] = (t.F - e.coefficient[kF][c]) / n;
        step[kSat][c] = (t.sat - e.coefficient[kSat][c]) / n;
    }
    float* left = output[0];
    float* right = output[1];
    // The voice bus is filtered in place; a separate source is copied in first.
    for (int c = 0; c < 2; ++c)
        if (input && input[c] && output[c] && input[c] != output[c])
            std::copy(input[c], input[c] + frames, output[c]);
    const MultiFilterKernel kernel = multiFilterKernel(mode_);
    if (right) {
        kernel(e, step, left, right, frames);
    } else {
        // A mono bus runs through channel 0; channel 1 filters a copy that is dropped.
        float copy[256];
        // A block of 600 frames runs as 256, 256 and 88. The element carries states and
        // coefficients across the pieces, so steps computed for the whole block still end at the
        // targets.
        for (int32_t done = 0; done < frames;) {
            const int32_t count = std::min<int32_t>(frames - done, 256);
            std::copy(left + done, left + done + count, copy);
            kernel(e, step, left + done, copy, count);
            done += count;
        }
    }
    flushTinyStates(e);
    for (int c = 0; c < 2; ++c) {
        // Replaces the summed values, whose rounding error would otherwise carry over.
        e.coefficient[kG][c] = t.g;
        e.coefficient[kK][c] = t.k;
        e.coefficient[kF][c] = t.F;
        e.coefficient[kSat][c] = t.sat;
    }
}

} // namespace orvan
