#include "plugin/SynthBase.h"

#include "platform/FloatingPointGuard.h"
#include "plugin/PluginConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__)
#define ORVAN_DC_INLINE __attribute__((always_inline))
#else
#define ORVAN_DC_INLINE
#endif

namespace orvan {

namespace {

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void clear(float* buffer, int32_t frames) { std::memset(buffer, 0, static_cast<size_t>(frames) * sizeof(float)); }

// Four one-pole stages, each subtracting its own low-pass from the signal:
//   b = x + offset; per stage: s += a (b - s); b = b - s + offset.
constexpr int kDcStages = 4;

#if defined(__SSE2__)
// The stages run as a wavefront in the four lanes of one register: lane k is stage k, two
// samples behind stage k - 1, so each step's chain from input to output spans two steps and
// the steps overlap as the scalar stages would. Edge steps, where some lanes have no sample,
// keep those lanes' states. Each channel has its own wavefront; their steps interleave.
constexpr int kDcSkew = 2;
constexpr int kDcSteps = kDcSkew * (kDcStages - 1); // a sample's lag from stage 0 to the last

struct DcWavefront {
    __m128 s;
    __m128 out[kDcSkew] = {}; // the outputs of the last two steps, by the step's parity

    // Stage 0 takes x (already offset); stage k the output of stage k - 1 two steps ago,
    // which is the output this step's parity last left.
    ORVAN_DC_INLINE __m128 step(__m128 a, __m128 offset, __m128 x, __m128& last)
    {
        const __m128 b = _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(last), 4)), x);
        s = _mm_add_ps(s, _mm_mul_ps(a, _mm_sub_ps(b, s)));
        last = _mm_add_ps(_mm_sub_ps(b, s), offset);
        return last;
    }
    __m128 maskedStep(__m128 a, __m128 offset, __m128 x, int32_t t, __m128 live)
    {
        const __m128 kept = s;
        const __m128 y = step(a, offset, x, out[t % kDcSkew]);
        s = _mm_or_ps(_mm_and_ps(live, s), _mm_andnot_ps(live, kept));
        return y;
    }
};

// All ones in lane k where stage k has a sample at step t of a run of frames.
__m128 liveStages(int32_t t, int32_t frames)
{
    alignas(16) uint32_t m[kDcStages];
    for (int k = 0; k < kDcStages; ++k) {
        const int32_t j = t - kDcSkew * k;
        m[k] = j >= 0 && j < frames ? ~0u : 0u;
    }
    return _mm_load_ps(reinterpret_cast<const float*>(m));
}

float lastLane(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }

// The steps of t .. frames - 1, all lanes live, for Channels wavefronts; t is even.
template <int Channels>
void fullSteps(DcWavefront (&w)[Channels], float* const* buffers, int32_t t, int32_t frames, __m128 a, __m128 offset)
{
    DcWavefront v[Channels];
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c)
        v[c] = w[c];
    auto steps = [&](int32_t at, int parity) ORVAN_DC_INLINE {
#pragma GCC unroll 2
        for (int c = 0; c < Channels; ++c) {
            float* b = buffers[c];
            b[at - kDcSteps] = lastLane(v[c].step(a, offset, _mm_load_ss(b + at), v[c].out[parity]));
        }
    };
    for (; t + 2 <= frames; t += 2) {
        steps(t, 0);
        steps(t + 1, 1);
    }
    if (t < frames)
        steps(t, 0);
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c)
        w[c] = v[c];
}

template <int Channels>
void removeDcStages(float* const* buffers, int32_t frames, float coefficient, float (*states)[kDcStages])
{
    const __m128 a = _mm_set1_ps(coefficient), offset = _mm_set1_ps(kDenormalOffset);
    DcWavefront w[Channels];
    for (int c = 0; c < Channels; ++c) {
        float* buffer = buffers[c];
        int32_t j = 0;
        for (; j + 4 <= frames; j += 4)
            _mm_storeu_ps(buffer + j, _mm_add_ps(_mm_loadu_ps(buffer + j), offset));
        for (; j < frames; ++j)
            buffer[j] += kDenormalOffset;
        w[c].s = _mm_loadu_ps(states[c]);
    }
    // Sample t enters at step t and leaves the last stage at step t + kDcSteps.
    int32_t t = 0;
    for (; t < std::min(frames, kDcSteps); ++t)
        for (int c = 0; c < Channels; ++c)
            w[c].maskedStep(a, offset, _mm_load_ss(buffers[c] + t), t, liveStages(t, frames));
    if (t < frames) {
        fullSteps(w, buffers, t, frames, a, offset);
        t = frames;
    }
    for (; t < frames + kDcSteps; ++t) {
        const __m128 live = liveStages(t, frames);
        for (int c = 0; c < Channels; ++c) {
            const __m128 out = w[c].maskedStep(a, offset, _mm_setzero_ps(), t, live);
            if (t >= kDcSteps)
                buffers[c][t - kDcSteps] = lastLane(out);
        }
    }
    for (int c = 0; c < Channels; ++c)
        _mm_storeu_ps(states[c], w[c].s);
}
#else
template <int Channels>
void removeDcStages(float* const* buffers, int32_t frames, float a, float (*states)[kDcStages])
{
    for (int c = 0; c < Channels; ++c) {
        float* s = states[c];
        for (int32_t j = 0; j < frames; ++j) {
            float b = buffers[c][j] + kDenormalOffset;
            for (int stage = 0; stage < kDcStages; ++stage) {
                s[stage] += a * (b - s[stage]);
                b = b - s[stage] + kDenormalOffset;
            }
            buffers[c][j] = b;
        }
    }
}
#endif

// Block loops of the output stage, four samples at a time; each sample's result is the scalar
// form's.
void scale(float* to, float gain, int32_t n)
{
    int32_t j = 0;
#if defined(__SSE2__)
    for (const __m128 g = _mm_set1_ps(gain); j + 4 <= n; j += 4)
        _mm_storeu_ps(to + j, _mm_mul_ps(_mm_loadu_ps(to + j), g));
#endif
    for (; j < n; ++j)
        to[j] *= gain;
}

void addScaled(float* to, const float* from, float gain, int32_t n)
{
    int32_t j = 0;
#if defined(__SSE2__)
    for (const __m128 g = _mm_set1_ps(gain); j + 4 <= n; j += 4)
        _mm_storeu_ps(to + j, _mm_add_ps(_mm_loadu_ps(to + j), _mm_mul_ps(_mm_loadu_ps(from + j), g)));
#endif
    for (; j < n; ++j)
        to[j] += from[j] * gain;
}

void add(float* to, const float* from, int32_t n)
{
    int32_t j = 0;
#if defined(__SSE2__)
    for (; j + 4 <= n; j += 4)
        _mm_storeu_ps(to + j, _mm_add_ps(_mm_loadu_ps(to + j), _mm_loadu_ps(from + j)));
#endif
    for (; j < n; ++j)
        to[j] += from[j];
}

// A peak meter: m += (|x| + offset - m) * coefficient per sample.
void followMeter(float& m, const float* b, int32_t from, int32_t n)
{
    for (int32_t j = from; j < n; ++j)
        m += (std::fabs(b[j]) + kDenormalOffset - m) * kMeterCoefficient;
}

// Two meters side by side in the lanes of one register, so their chains overlap.
void followMeters(float& m0, float& m1, const float* b0, const float* b1, int32_t n)
{
    int32_t j = 0;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 offset = _mm_set1_ps(kDenormalOffset), k = _mm_set1_ps(kMeterCoefficient);
    __m128 m = _mm_setr_ps(m0, m1, 0.0f, 0.0f); // lanes 2 and 3 go unused
    auto step = [&](__m128 x) { m = _mm_add_ps(m, _mm_mul_ps(_mm_sub_ps(x, m), k)); };
    for (; j + 4 <= n; j += 4) {
        const __m128 x0 = _mm_add_ps(_mm_and_ps(_mm_loadu_ps(b0 + j), magnitude), offset);
        const __m128 x1 = _mm_add_ps(_mm_and_ps(_mm_loadu_ps(b1 + j), magnitude), offset);
        const __m128 early = _mm_unpacklo_ps(x0, x1), late = _mm_unpackhi_ps(x0, x1);
        step(early);
        step(_mm_movehl_ps(early, early));
        step(late);
        step(_mm_movehl_ps(late, late));
    }
    m0 = _mm_cvtss_f32(m);
    m1 = _mm_cvtss_f32(_mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
#endif
    followMeter(m0, b0, j, n);
    followMeter(m1, b1, j, n);
}

} // namespace

void SynthBase::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    replacing_ = true;
    process(inputs, outputs, frames);
    replacing_ = false;
}

bool SynthBase::canRender() const { return isUsableRate(sampleRate_) && stride_ > 0; }

void SynthBase::process(float** inputs, float** outputs, int32_t frames)
{
    if (frames <= 0 || !outputs)
        return;
    // The guards span the whole call, so the host gets its registers back bit for bit,
    // exception flags included.
    const X87ControlGuard x87(static_cast<X87Precision>(description_.x87Precision), description_.x87Truncate != 0);
    const MxcsrGuard mxcsr(kBlockMxcsr);
    startCpuMeter();
    processThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const vst::VstTimeInfo* info = getTimeInfo(vst::kVstPpqPosValid | vst::kVstTempoValid);
    if (!gate_.tryBegin()) {
        writeRefusedBlock(inputs, outputs, frames);
        stopCpuMeter(frames);
        return;
    }
    // The buffers hold a stride; a longer host block is rendered in pieces.
    const int32_t piece = stride_ / std::max(description_.blockMultiplier, 1) - 16;
    if (!canRender() || piece < 1) {
        // No sample rate or no buffers yet: silence, and no state advances.
        if (replacing_)
            for (int i = 0; i < description_.numOutputs; ++i)
                if (outputs[i])
                    clear(outputs[i], frames);
        gate_.endBlock();
        return;
    }
    {
        takeClearEventsRequest();
        events_.clampArrivals(frames);
        float* pieceInputs[kMaxOutputs] = {};
        float* pieceOutputs[kMaxOutputs] = {};
        for (int32_t done = 0; done < frames;) {
            const int32_t n = std::min(piece, frames - done);
            for (int i = 0; i < description_.numOutputs; ++i) {
                pieceOutputs[i] = outputs[i] ? outputs[i] + done : nullptr;
                pieceInputs[i] = inputs && i < description_.numInputs && inputs[i] ? inputs[i] + done : nullptr;
            }
            renderPiece(pieceInputs, pieceOutputs, n, info);
            done += n;
            if (done < frames)
                events_.shiftOffsets(n);
        }
    }
    gate_.endBlock();
    stopCpuMeter(frames);
}

void SynthBase::writeRefusedBlock(float** inputs, float** outputs, int32_t frames)
{
    for (int i = 0; i < description_.numOutputs; ++i) {
        float* out = outputs[i];
        if (!out)
            continue;
        const float* in = !description_.isSynth && inputs && i < description_.numInputs ? inputs[i] : nullptr;
        if (in) {
            for (int32_t j = 0; j < frames; ++j)
                out[j] = replacing_ ? in[j] : out[j] + in[j];
        } else if (replacing_) {
            clear(out, frames);
        }
    }
}

void SynthBase::renderPiece(float** inputs, float** outputs, int32_t frames, const vst::VstTimeInfo* info)
{
    const int outputCount = description_.numOutputs;
    timeState_.advance(info, frames);
    if (!timeState_.updateTickLength(description_.controlRate)) {
        if (replacing_)
            for (int i = 0; i < outputCount; ++i)
                if (outputs[i])
                    clear(outputs[i], frames);
        return;
    }
    tickRate_ = static_cast<float>(sampleRate_ / timeState_.samplesPerTick);
    timeState_.copyTimeInfo(info, 0.0);
    tempo_ = static_cast<float>(timeState_.timeInfo.tempo);

    // Replacing renders straight into the host's outputs (a missing one into our own
    // buffer, which then goes nowhere); accumulating renders into our own buffers.
    float* targets[kMaxOutputs] = {};
    for (int i = 0; i < outputCount; ++i) {
        targets[i] = replacing_ && outputs[i] ? outputs[i] : outputBuffers_[i];
        if (!description_.isSynth && inputs[i])
            std::memcpy(targets[i], inputs[i], static_cast<size_t>(frames) * sizeof(float));
        else
            clear(targets[i], frames);
    }

    const int32_t activityValue = frames + static_cast<int32_t>(sampleRate_ * kMidiLampHoldSeconds);
    preRender(targets, frames);

    auto renderAt = [&](int32_t offset, int32_t n) {
        float* pair[2] = {targets[0] + offset, outputCount > 1 ? targets[1] + offset : nullptr};
        render(pair, n);
    };
    int32_t done = 0;
    int32_t rest = frames;
    while (rest > 0) {
        const int32_t g = static_cast<int32_t>(samplesToNextTick_);
        if (g > rest) {
            renderAt(done, rest);
            samplesToNextTick_ -= static_cast<float>(rest);
            elapsedSamples_ += rest;
            break;
        }
        rest -= g;
        if (g > 0) {
            renderAt(done, g);
            done += g;
        }
        const float x = sampleRate_ / tickRate_;
        samplesToNextTick_ = samplesToNextTick_ - static_cast<float>(g) + x;
        dispatchEvents(activityValue, done + static_cast<int32_t>(x));
        controlTick(static_cast<int32_t>(samplesToNextTick_));
        elapsedSamples_ += g;
    }

    postRender(targets, frames);

    for (int i = 0; i < outputCount; ++i)
        applyOutputGain(i, targets[i], replacing_ ? nullptr : outputs[i], frames);

    if (description_.outputMeters)
        for (int i = 0; i < outputCount; i += 2) {
            float m0 = meters_[i].load(std::memory_order_relaxed);
            if (i + 1 < outputCount) {
                float m1 = meters_[i + 1].load(std::memory_order_relaxed);
                followMeters(m0, m1, targets[i], targets[i + 1], frames);
                meters_[i + 1].store(m1, std::memory_order_relaxed);
            } else {
                followMeter(m0, targets[i], 0, frames);
            }
            meters_[i].store(m0, std::memory_order_relaxed);
        }

    updateMidiLamps(frames);
    activeVoices_.store(voices_.activeCount(), std::memory_order_relaxed);
}

// In replacing mode the gain is applied to the rendered buffer in place; in accumulating
// mode the rendered buffer, scaled, is added to the host's.
void SynthBase::applyOutputGain(int output, float* rendered, float* host, int32_t frames)
{
    // Past 1 the ramp would overshoot and grow without bound.
    const float k = std::min(kRampCoefficient * rampFactor_, 1.0f);
    const float t = (mute_.load(std::memory_order_relaxed) ? 0.0f : targetGain_[output]) + kDenormalOffset;
    float cur = currentGain_[output].load(std::memory_order_relaxed);
    const bool adding = !replacing_;
    if (std::fabs(t - cur) >= kRampSnap) {
        if (!adding) {
            for (int32_t j = 0; j < frames; ++j) {
                rendered[j] *= cur;
                cur += (t - cur) * k;
            }
        } else {
            for (int32_t j = 0; j < frames; ++j) {
                if (host)
                    host[j] += rendered[j] * cur;
                cur += (t - cur) * k;
            }
        }
    } else {
        cur = t;
        if (t < kRampSnap) {
            if (!adding)
                clear(rendered, frames);
        } else if (std::fabs(1.0f - t) < kRampSnap) {
            if (adding && host)
                add(host, rendered, frames);
        } else if (!adding) {
            scale(rendered, t, frames);
        } else if (host) {
            addScaled(host, rendered, t, frames);
        }
    }
    currentGain_[output].store(cur, std::memory_order_relaxed);
}

void SynthBase::updateMidiLamps(int32_t frames)
{
    for (int c = 0; c < kChannels; ++c) {
        if (activityCountdown_[c] == 0)
            continue;
        activityCountdown_[c] = std::max(activityCountdown_[c] - frames, 0);
        if (activityCountdown_[c] != activityReported_[c]) {
            channelActivity(c, activityCountdown_[c] != 0 ? 1.0f : 0.0f);
            activityReported_[c] = activityCountdown_[c];
        }
    }
}

void SynthBase::removeDc(float* buffer, int32_t frames, int32_t output)
{
    if (!buffer || frames <= 0 || output < 0 || output >= kMaxOutputs || !isUsableRate(sampleRate_))
        return;
    removeDcStages<1>(&buffer, frames, dcCoefficient(), &dcState_[output]);
}

void SynthBase::removeDcStereo(float* const* pair, int32_t frames)
{
    if (!pair || !pair[0] || !pair[1] || frames <= 0 || !isUsableRate(sampleRate_))
        return;
    if (pair[0] == pair[1]) { // one buffer for both outputs: one after the other, as before
        removeDc(pair[0], frames, 0);
        removeDc(pair[1], frames, 1);
        return;
    }
    removeDcStages<2>(pair, frames, dcCoefficient(), dcState_);
}

float SynthBase::dcCoefficient() const
{
    return std::sin(2.0f * std::numbers::pi_v<float> * description_.dcCorner / sampleRate_);
}

void SynthBase::startCpuMeter() { blockStart_ = counterPeriod_ > 0.0 ? monotonicSeconds() : 0.0; }

void SynthBase::stopCpuMeter(int32_t frames)
{
    if (frames <= 0 || counterPeriod_ <= 0.0 || !isUsableRate(sampleRate_))
        return;
    const double now = monotonicSeconds();
    const double load = (now - blockStart_) / (frames / static_cast<double>(sampleRate_));
    cpuLoad_.store(load * kLoadNew + cpuLoad_.load(std::memory_order_relaxed) * kLoadOld, std::memory_order_relaxed);
}

// Default engine operations: the driver plays silence with them.
void SynthBase::preRender(float**, int32_t) {}
void SynthBase::render(float**, int32_t) {}
void SynthBase::controlTick(int32_t) {}
void SynthBase::postRender(float**, int32_t) {}
void SynthBase::channelActivity(int32_t, float) {}

} // namespace orvan
