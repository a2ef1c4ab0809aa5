#include "engine/filters/MultiFilter.h"

#include "engine/SemitoneRatio.h"
#include "engine/filters/VoiceFilterValues.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <utility>

namespace orvan {

namespace {

std::atomic<int> constructedFilters{1};

enum Value { kLow, kNotch, kHigh, kBand };
enum Coefficient { kG, kK, kF, kSat };

// The per-sample loop for one tap and stage count. Both channels run side by side so that
// their independent dependency chains overlap; the state lives in locals for the whole block.
template <int Tap, int Stages>
void run(MultiFilter::Element& e, const MultiFilter::Coefficients& target, float* left, float* right,
         int32_t frames, int32_t rampFrames)
{
    constexpr int kOversampling = (Tap == 1 || Tap == 2 || Stages == 4) ? 4 : 2;
    constexpr float kStep = 4.0f / kOversampling;
    constexpr int kOut = Tap == 0 ? kLow : Tap == 1 ? kHigh : Tap == 2 ? kBand : kNotch;
    constexpr float kLater = Tap == 3 ? 1.0f : 0.65f;

    float low[Stages][2], band[Stages][2], high[Stages][2], notch[Stages][2];
    for (int s = 0; s < Stages; ++s)
        for (int c = 0; c < 2; ++c) {
            low[s][c] = e.state[s][kLow][c];
            band[s][c] = e.state[s][kBand][c];
            high[s][c] = e.state[s][kHigh][c];
            notch[s][c] = e.state[s][kNotch][c];
        }
    float g[2], k[2], f[2], sat[2];
    float dg[2], dk[2], df[2], dsat[2];
    const float n = static_cast<float>(rampFrames);
    for (int c = 0; c < 2; ++c) {
        g[c] = e.coefficient[kG][c];
        k[c] = e.coefficient[kK][c];
        f[c] = e.coefficient[kF][c];
        sat[c] = e.coefficient[kSat][c];
        dg[c] = (target.g - g[c]) / n;
        dk[c] = (target.k - k[c]) / n;
        df[c] = (target.F - f[c]) / n;
        dsat[c] = (target.sat - sat[c]) / n;
    }
    float* io[2] = {left, right};

    for (int32_t i = 0; i < frames; ++i) {
        float x[2], y[2], mg[2], dry[2], damp1[2], damp2[2];
        for (int c = 0; c < 2; ++c) {
            x[c] = io[c][i];
            mg[c] = kStep * g[c];
            dry[c] = 1.0f - sat[c];
            damp1[c] = 3.0f * std::min(k[c], f[c]);
            damp2[c] = 3.0f * std::min(kLater * k[c] + (1.0f - kLater), f[c]);
        }
        float damp[2] = {};
#pragma GCC unroll 4
        for (int r = 0; r < kOversampling; ++r)
#pragma GCC unroll 2
            for (int c = 0; c < 2; ++c) {
                damp[c] = damp1[c] * band[0][c];
                high[0][c] = x[c] - (damp[c] + low[0][c]);
                const float b = band[0][c] + mg[c] * high[0][c];
                band[0][c] = b < -1.0f ? -1.0f : (b > 1.0f ? 1.0f : b);
                low[0][c] = low[0][c] + mg[c] * band[0][c] * (dry[c] + sat[c] * std::fabs(band[0][c]));
            }
        for (int c = 0; c < 2; ++c) {
            notch[0][c] = x[c] - damp[c];
            const float outs[4] = {low[0][c], notch[0][c], high[0][c], band[0][c]};
            y[c] = outs[kOut];
        }
#pragma GCC unroll 4
        for (int s = 1; s < Stages; ++s) {
            float previousNotch[2];
            for (int c = 0; c < 2; ++c)
                previousNotch[c] = std::fabs(notch[s - 1][c]);
#pragma GCC unroll 4
            for (int r = 0; r < kOversampling; ++r)
#pragma GCC unroll 2
                for (int c = 0; c < 2; ++c) {
                    damp[c] = damp2[c] * band[s][c];
                    high[s][c] = y[c] - (damp[c] + low[s][c]);
                    band[s][c] = band[s][c] + mg[c] * high[s][c];
                    low[s][c] = low[s][c] + mg[c] * band[s][c] * (dry[c] + sat[c] * previousNotch[c]);
                }
            for (int c = 0; c < 2; ++c) {
                notch[s][c] = y[c] - damp[c];
                const float outs[4] = {low[s][c], notch[s][c], high[s][c], band[s][c]};
                y[c] = outs[kOut];
            }
        }
        for (int c = 0; c < 2; ++c) {
            io[c][i] = y[c];
            g[c] += dg[c];
            k[c] += dk[c];
            f[c] += df[c];
            sat[c] += dsat[c];
        }
    }

    for (int s = 0; s < Stages; ++s)
        for (int c = 0; c < 2; ++c) {
            e.state[s][kLow][c] = low[s][c];
            e.state[s][kBand][c] = band[s][c];
            e.state[s][kHigh][c] = high[s][c];
            e.state[s][kNotch][c] = notch[s][c];
        }
    for (int c = 0; c < 2; ++c) {
        e.coefficient[kG][c] = g[c];
        e.coefficient[kK][c] = k[c];
        e.coefficient[kF][c] = f[c];
        e.coefficient[kSat][c] = sat[c];
    }
}

// Chains of two or four stages, software-pipelined: each step runs stage s on sample i - s,
// so the stages' recurrences overlap instead of waiting for each other within a sample. Every
// stage keeps its own copy of the coefficient ramp, which runs through the same values.
template <int Tap, int Stages>
void runPipelined(MultiFilter::Element& e, const MultiFilter::Coefficients& target, float* left, float* right,
                  int32_t frames, int32_t rampFrames)
{
    constexpr int kOversampling = (Tap == 1 || Tap == 2 || Stages == 4) ? 4 : 2;
    constexpr float kStep = 4.0f / kOversampling;
    constexpr int kOut = Tap == 0 ? kLow : Tap == 1 ? kHigh : Tap == 2 ? kBand : kNotch;
    constexpr float kLater = Tap == 3 ? 1.0f : 0.65f;

    float low[Stages][2], band[Stages][2], high[Stages][2], notch[Stages][2];
    float g[Stages][2], k[Stages][2], f[Stages][2], sat[Stages][2];
    float dg[2], dk[2], df[2], dsat[2];
    // Output and notch magnitude each stage handed on in the previous step.
    float handedY[Stages][2] = {}, handedNotch[Stages][2] = {};
    const float n = static_cast<float>(rampFrames);
    for (int c = 0; c < 2; ++c) {
        dg[c] = (target.g - e.coefficient[kG][c]) / n;
        dk[c] = (target.k - e.coefficient[kK][c]) / n;
        df[c] = (target.F - e.coefficient[kF][c]) / n;
        dsat[c] = (target.sat - e.coefficient[kSat][c]) / n;
    }
    for (int s = 0; s < Stages; ++s)
        for (int c = 0; c < 2; ++c) {
            low[s][c] = e.state[s][kLow][c];
            band[s][c] = e.state[s][kBand][c];
            high[s][c] = e.state[s][kHigh][c];
            notch[s][c] = e.state[s][kNotch][c];
            g[s][c] = e.coefficient[kG][c];
            k[s][c] = e.coefficient[kK][c];
            f[s][c] = e.coefficient[kF][c];
            sat[s][c] = e.coefficient[kSat][c];
        }
    float* io[2] = {left, right};

    for (int32_t step = 0; step < frames + Stages - 1; ++step) {
        // Later stages first: each reads what the stage before it handed on in the last step.
#pragma GCC unroll 4
        for (int s = Stages - 1; s >= 0; --s) {
            const int32_t i = step - s;
            if (i < 0 || i >= frames)
                continue;
#pragma GCC unroll 2
            for (int c = 0; c < 2; ++c) {
                const float x = s == 0 ? io[c][i] : handedY[s - 1][c];
                const float mg = kStep * g[s][c];
                const float dry = 1.0f - sat[s][c];
                float damp = 0.0f;
                if (s == 0) {
                    const float d1 = 3.0f * std::min(k[s][c], f[s][c]);
#pragma GCC unroll 4
                    for (int r = 0; r < kOversampling; ++r) {
                        damp = d1 * band[0][c];
                        high[0][c] = x - (damp + low[0][c]);
                        const float b = band[0][c] + mg * high[0][c];
                        band[0][c] = b < -1.0f ? -1.0f : (b > 1.0f ? 1.0f : b);
                        low[0][c] = low[0][c] + mg * band[0][c] * (dry + sat[s][c] * std::fabs(band[0][c]));
                    }
                } else {
                    const float d2 = 3.0f * std::min(kLater * k[s][c] + (1.0f - kLater), f[s][c]);
                    const float previousNotch = handedNotch[s - 1][c];
#pragma GCC unroll 4
                    for (int r = 0; r < kOversampling; ++r) {
                        damp = d2 * band[s][c];
                        high[s][c] = x - (damp + low[s][c]);
                        band[s][c] = band[s][c] + mg * high[s][c];
                        low[s][c] = low[s][c] + mg * band[s][c] * (dry + sat[s][c] * previousNotch);
                    }
                }
                notch[s][c] = x - damp;
                const float outs[4] = {low[s][c], notch[s][c], high[s][c], band[s][c]};
                if (s == Stages - 1)
                    io[c][i] = outs[kOut];
                else {
                    handedY[s][c] = outs[kOut];
                    handedNotch[s][c] = std::fabs(notch[s][c]);
                }
                g[s][c] += dg[c];
                k[s][c] += dk[c];
                f[s][c] += df[c];
                sat[s][c] += dsat[c];
            }
        }
    }

    for (int s = 0; s < Stages; ++s)
        for (int c = 0; c < 2; ++c) {
            e.state[s][kLow][c] = low[s][c];
            e.state[s][kBand][c] = band[s][c];
            e.state[s][kHigh][c] = high[s][c];
            e.state[s][kNotch][c] = notch[s][c];
        }
    for (int c = 0; c < 2; ++c) {
        e.coefficient[kG][c] = g[0][c];
        e.coefficient[kK][c] = k[0][c];
        e.coefficient[kF][c] = f[0][c];
        e.coefficient[kSat][c] = sat[0][c];
    }
}

using Runner = void (*)(MultiFilter::Element&, const MultiFilter::Coefficients&, float*, float*, int32_t, int32_t);

template <int... Modes>
constexpr auto makeRunners(std::integer_sequence<int, Modes...>)
{
    return std::array<Runner, sizeof...(Modes)>{
        (Modes % 3 == 0 ? &run<Modes / 3, 1> : Modes % 3 == 1 ? &runPipelined<Modes / 3, 2> : &runPipelined<Modes / 3, 4>)...};
}

constexpr auto kRunners = makeRunners(std::make_integer_sequence<int, MultiFilter::kModes>{});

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
    const float frequency = std::min(0.5f * noteZeroFrequency() * std::pow(semitoneRatio, 128.0f * v.cut), rate / 9.0f);
    Coefficients c;
    c.g = 2.0f * 3.14159265f * frequency / rate;
    const float b = static_cast<float>(oversamplingOf(mode_));
    c.F = 1.0f - (2.0f / b) * c.g * (2.0f - std::fabs(c.g));
    c.k = 1.0f - std::pow(v.res, 1.0f / 6.0f);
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
    float* left = output[0];
    float* right = output[1];
    // The voice bus is filtered in place; a separate source is copied in first.
    for (int c = 0; c < 2; ++c)
        if (input && input[c] && output[c] && input[c] != output[c])
            std::copy(input[c], input[c] + frames, output[c]);
    if (right) {
        kRunners[mode_](e, t, left, right, frames, frames);
    } else {
        // A mono bus runs through channel 0; channel 1 filters a copy that is dropped.
        float copy[256];
        for (int32_t done = 0; done < frames;) {
            const int32_t n = std::min<int32_t>(frames - done, 256);
            std::copy(left + done, left + done + n, copy);
            kRunners[mode_](e, t, left + done, copy, n, frames);
            done += n;
        }
    }
    for (int c = 0; c < 2; ++c) {
        e.coefficient[kG][c] = t.g;
        e.coefficient[kK][c] = t.k;
        e.coefficient[kF][c] = t.F;
        e.coefficient[kSat][c] = t.sat;
    }
}

} // namespace orvan
