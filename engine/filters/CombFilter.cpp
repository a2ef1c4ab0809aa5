/*
 * Runs two circular delay lines per voice, feeding each line's interpolated, delayed value back
 * into it. setSampleRate fixes the line length and setVoiceCount cuts one memory block into lines;
 * process then runs only for voices that have lines. Once per block it derives delay and feedback
 * targets, and processChannel glides to them sample by sample.
 */
#include "engine/filters/CombFilter.h"

#include "engine/core/SemitoneRatio.h"
#include "engine/filters/VoiceFilterValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace orvan {

CombFilter::CombFilter()
{
    setName("comb");
    setParameterCount(VoiceFilterValues::kCount);
    setParameter(VoiceFilterValues::kCut, 1.0f);
}

CombFilter::~CombFilter() { freeElements(); }

void CombFilter::freeElements()
{
    delete[] elements_;
    delete[] memory_;
    elements_ = nullptr;
    memory_ = nullptr;
    elementCount_ = 0;
}

void CombFilter::setMode(int32_t mode) { mode_ = std::clamp(mode, 0, kModes - 1); }

bool CombFilter::setSampleRate(float rate)
{
    if (rate == sampleRate())
        return Module::setSampleRate(rate);
    const bool ok = Module::setSampleRate(rate);
    halfRate_ = rate / 2.0f;
    // A line covers a quarter of the longest half period, so frequencies below about four times
    // noteZeroFrequency() share the longest delay.
    maxDelay_ = static_cast<int32_t>(rate * 0.25f / (2.0f * noteZeroFrequency()));
    if (isActive()) {
        // setVoiceCount returns early while the flag is set. Without clearing it, the old lines
        // would stay in use with the new maxDelay_ and be overrun at a higher rate.
        setActiveFlag(false);
        setVoiceCount(voiceCount());
    }
    return ok;
}

bool CombFilter::setVoiceCount(int32_t n)
{
    if (n <= 0) {
        freeElements();
        setActiveFlag(false);
        return Module::setVoiceCount(0);
    }
    if (isActive())
        return true;
    const bool ok = Module::setVoiceCount(n);
    freeElements();
    // A line needs two samples for its interpolated read. Before the sample rate is known the
    // unit is active without lines, so that setSampleRate allocates them when the rate comes.
    if (maxDelay_ < 2) {
        setActiveFlag(true);
        return ok;
    }
    elements_ = new (std::nothrow) Element[n]();
    memory_ = new (std::nothrow) float[static_cast<size_t>(n) * 2 * maxDelay_]();
    if (!elements_ || !memory_) {
        freeElements();
        return ok;
    }
    elementCount_ = n;
    // Lines lie voice by voice, so voice 3, channel 1 starts at 7 * maxDelay_.
    for (int32_t v = 0; v < n; ++v)
        for (int c = 0; c < 2; ++c)
            elements_[v].channel[c].data = memory_ + (static_cast<size_t>(v) * 2 + c) * maxDelay_;
    for (int32_t v = 0; v < n; ++v)
        resetVoice(v);
    setActiveFlag(true);
    return ok;
}

// Silences the lines but keeps write positions, delays and feedback, so the next block glides on
// from there.
void CombFilter::reset()
{
    Module::reset();
    if (isActive())
        std::fill(memory_, memory_ + static_cast<size_t>(elementCount_) * 2 * maxDelay_, 0.0f);
}

void CombFilter::resetVoice(int32_t voice)
{
    Module::resetVoice(voice);
    if (voice < 0 || voice >= elementCount_)
        return;
    Element& e = elements_[voice];
    // Makes the next block start at its targets instead of gliding from the previous note's
    // values.
    e.initialised = false;
    for (Line& line : e.channel) {
        std::fill(line.data, line.data + maxDelay_, 0.0f);
        line.write = 0;
    }
}

float CombFilter::targetDelay(int32_t voice) const
{
    const VoiceFilterValues v = VoiceFilterValues::of(*this, voice);
    const float base = noteZeroFrequency();
    // The cap at half the rate keeps the target delay at one sample or more: 44100 / (2 * 22050) =
    // 1, while 441 Hz gives 50. A whole part of 0 would read the slot about to be overwritten,
    // which holds the oldest value.
    const float frequency = std::clamp(base * std::pow(semitoneRatio, 128.0f * v.cut), base, std::max(base, halfRate_));
    return std::clamp(sampleRate() / (2.0f * frequency), 0.0f, static_cast<float>(maxDelay_ - 1));
}

float CombFilter::targetFeedback(int32_t voice) const
{
    const VoiceFilterValues v = VoiceFilterValues::of(*this, voice);
    // With sat at 0 this is just res; with sat at 1, res 1 and cut 0.5 give 0.5.
    const float a = v.res * (v.sat * v.res * v.cut + (1.0f - v.sat));
    return (mode_ & 1) ? -a : a;
}

void CombFilter::processChannel(Line& line, float delayStep, float feedbackStep, const float* in, float* out,
                                int32_t frames) const
{
    const int32_t length = maxDelay_;
    const bool subtractInput = mode_ >= 2;
    float* data = line.data;
    for (int32_t i = 0; i < frames; ++i) {
        const float x = in[i];
        const int32_t n = static_cast<int32_t>(line.delay);
        const float frac = line.delay - static_cast<float>(n);
        // y(k): the value written k samples ago.
        int32_t a = line.write - n;
        if (a < 0)
            a += length;
        int32_t b = a - 1;
        if (b < 0)
            b += length;
        const float yn = data[a];
        const float yn1 = data[b];
        // A delay of 2.25 gives 0.75 of the value two samples back plus 0.25 of the one three
        // back.
        const float q = yn1 + (1.0f - frac) * (yn - yn1);
        // Written after both reads, because at the longest delay the older read is this same slot.
        data[line.write] = x + line.feedback * q + kDenormalGuard;
        if (++line.write >= length)
            line.write = 0;
        out[i] = subtractInput ? q - x : q;
        line.delay += delayStep;
        line.feedback += feedbackStep;
    }
}

void CombFilter::process(float** output, float** input, int32_t frames, int32_t voice)
{
    if (!isActive() || !output || frames <= 0 || voice < 0 || voice >= elementCount_)
        return;
    Element& e = elements_[voice];
    const float delay = targetDelay(voice);
    const float feedback = targetFeedback(voice);
    if (!e.initialised) {
        for (Line& line : e.channel) {
            line.delay = delay;
            line.feedback = feedback;
        }
        e.initialised = true;
    }
    for (int c = 0; c < 2 && output[c]; ++c) {
        Line& line = e.channel[c];
        const float* in = input && input[c] ? input[c] : output[c];
        const float frames_ = static_cast<float>(frames);
        processChannel(line, (delay - line.delay) / frames_, (feedback - line.feedback) / frames_, in, output[c],
                       frames);
        // Stored exactly, so rounding in the summed steps does not carry into the next block.
        line.delay = delay;
        line.feedback = feedback;
    }
}

} // namespace orvan
