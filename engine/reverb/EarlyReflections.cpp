/*
 * Turns stereo input into a pattern of delayed, panned echoes plus a share of the direct sound.
 * Setters that shape the taps rebuild the derived tables at once, with the mixing gains last
 * because they are products of the tap gains and pans. process sends the whole block through three
 * chained stages, then works chunk by chunk: it scatters stage samples into the ring ahead of
 * current_, then reads and empties the frames at current_. It returns without writing output
 * unless the ring exists and allocate has provided the stage buffers.
 */
#include "engine/reverb/EarlyReflections.h"

#include "engine/core/Lanes.h"
#include "engine/reverb/RunKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace orvan {

namespace {
// The logarithm of the tap decay needs a positive argument; diffusion at or below 0.01
// would give zero or less.
constexpr float kLeastDecayArgument = 1e-4f;
} // namespace

EarlyReflections::EarlyReflections() : ring_(new (std::nothrow) float[2 * kRingFrames])
{
    // The array arrives uninitialised, and written_ starts at zero, which promises that every ring
    // frame is already silent.
    if (ring_)
        std::memset(ring_.get(), 0, sizeof(float) * 2 * kRingFrames);
    setRoomType(0);
    clear();
}

float EarlyReflections::mixGain(int32_t side, int32_t j, int32_t channel) const
{
    if (side == 0)
        return channel == 0 ? gLL_[j] : gLR_[j];
    return channel == 0 ? gRL_[j] : gRR_[j];
}

void EarlyReflections::setRoomType(int32_t type)
{
    type = std::clamp(type, 0, kEarlyRoomTypes - 1);
    shortest_ = 10000.0f;
    longest_ = 0.0f;
    count_ = 0;
    for (const EarlyReflectionTap& row : kEarlyReflectionTaps[type]) {
        // The fourth type stops here at its first row, leaving no taps, so only the direct share
        // reaches the output.
        if (row.leftTime == 0.0f || row.rightTime == 0.0f || count_ >= kMaxTaps)
            break;
        rows_[count_++] = row;
        shortest_ = std::min({shortest_, row.leftTime, row.rightTime});
        longest_ = std::max({longest_, row.leftTime, row.rightTime});
    }
    // Rows left from a longer list are blanked.
    for (int32_t j = count_; j < kMaxTaps; ++j)
        rows_[j] = {};
    current_ = 0;
    updatePositions();
    updateGains();
    updatePans();
    updateMixing();
}

void EarlyReflections::setSampleRate(float rate)
{
    if (!(rate > 0.0f))
        return;
    sampleRate_ = rate;
    current_ = 0;
    updatePositions();
    updateGains();
    for (int32_t i = 0; i < kDiffusers; ++i) {
        diffusers_[i].setGain(-0.6f);
        // At 44100 Hz the delays are 480, 400, 320, 240, 160 and 80. Even indices serve the left
        // channel and odd ones the right, so the two sides are smeared differently.
        diffusers_[i].setDelay(static_cast<int32_t>(static_cast<float>(6 - i) * rate * 0.0018140589818358421f));
    }
    updateMixing();
}

void EarlyReflections::setSize(float x)
{
    // The factor runs from 0.05 to 1, so the taps never collapse onto a single instant.
    sizeFactor_ = std::clamp(x, 0.0f, 1.0f) * 0.95f + 0.05f;
    updatePositions();
    updateGains();
    updateMixing();
}

void EarlyReflections::setDecayShape(float x)
{
    decayShape_ = std::min(x, 1.0f);
    updateGains();
    updateMixing();
}

void EarlyReflections::setDiffusion(float x)
{
    diffusion_ = std::clamp(x, 0.0f, 1.0f);
    updateGains();
    updateMixing();
}

// The result runs from -0.5 at a = 0 to zero at a = 1, so a larger argument means less direct
// sound.
void EarlyReflections::setDirect(float a) { direct_ = -(0.5f - 0.5f * std::clamp(a, 0.0f, 1.0f)); }

void EarlyReflections::setStages() { stageSetting_ = 1.0f; }

void EarlyReflections::setSpread(float x)
{
    spread_ = 2.0f * x;
    updatePans();
    updateMixing();
}

void EarlyReflections::updatePositions()
{
    const float scale = sizeFactor_ * sampleRate_ * 0.001f;
    // The first room type at factor 0.5 and 44100 Hz has a longest tap of 265 ms, or 5843 frames,
    // and uses 6099 frames of ring. At 48000 Hz and full size, 687.9 ms would need 33019 frames,
    // so t_ stops at 31999 and chunk_ falls to 1.
    t_ = std::clamp(static_cast<int32_t>(longest_ * scale), 0, kRingFrames - 1);
    // The ring holds every tap's delay plus one chunk, so a chunk can be scattered before it
    // is read without wrapping onto frames still to be read.
    chunk_ = std::min(kChunk, kRingFrames - t_);
    used_ = t_ + chunk_;
    if (current_ >= used_)
        current_ = 0;
    for (int32_t j = 0; j < count_; ++j) {
        offsetL_[j] = std::min(static_cast<int32_t>(rows_[j].leftTime * scale), t_);
        offsetR_[j] = std::min(static_cast<int32_t>(rows_[j].rightTime * scale), t_);
    }
    // When the ring shrinks, the frames cut off are silenced, so that a later growth does not
    // bring old echoes back and the promise behind written_ still holds.
    if (ring_ && written_ > used_) {
        std::memset(ring_.get() + 2 * used_, 0, sizeof(float) * 2 * static_cast<size_t>(written_ - used_));
        written_ = used_;
    }
}

void EarlyReflections::updateGains()
{
    if (count_ == 0)
        return;
    const float lg = std::log(std::max(0.2f * diffusion_ - 0.002f, kLeastDecayArgument));
    const float shape = 1.2f - 0.2f * decayShape_;
    const float amp = (1.0f - std::sqrt(diffusion_)) * 0.8f + 1.0f;
    const float across = lg / (longest_ + shortest_);
    const float offset = lg / (longest_ / shortest_ + 1.0f);
    // The exponent falls with time because lg is negative. With decayShape_ at 1 the power is 1
    // and the offset cancels the decay of the shortest tap: for times 4 to 265 ms, both terms are
    // lg * 4 / 269, leaving a factor of 1. Odd rows are inverted.
    const auto gain = [&](float time, float level, int32_t i) {
        const float sign = (i & 1) ? -1.0f : 1.0f;
        return std::exp(std::pow(time, shape) * across - offset) * level * sign * amp;
    };
    for (int32_t j = 0; j < count_; ++j) {
        gainL_[j] = gain(rows_[j].leftTime, rows_[j].leftLevel, j);
        gainR_[j] = gain(rows_[j].rightTime, rows_[j].rightLevel, j);
    }
}

void EarlyReflections::updatePans()
{
    const float b = spread_;
    // Spread 0 puts every tap in the centre, 1 leaves the table's pans as they are, and 2 pushes
    // pans below 0.5 to 0 and pans from 0.5 up to 1.
    const auto pan = [b](float p) {
        if (b < 1.0f)
            return std::sqrt(b) * (p - 0.5f) + 0.5f;
        return p < 0.5f ? p * (2.0f - b) : 1.0f - (1.0f - p) * (2.0f - b);
    };
    for (int32_t j = 0; j < count_; ++j) {
        panL_[j] = pan(rows_[j].leftPan);
        panR_[j] = pan(rows_[j].rightPan);
    }
}

void EarlyReflections::updateMixing()
{
    for (int32_t j = 0; j < count_; ++j) {
        // Pan 0 is left and 1 is right; the two shares of a tap add up to its gain.
        gLL_[j] = (1.0f - panL_[j]) * gainL_[j];
        gLR_[j] = panL_[j] * gainL_[j];
        gRL_[j] = (1.0f - panR_[j]) * gainR_[j];
        gRR_[j] = panR_[j] * gainR_[j];
    }
}

bool EarlyReflections::allocate(int32_t frames)
{
    frames = std::max(frames, 0);
    // The buffer only grows. A smaller request keeps the larger one, which is why process spaces
    // the six planes by stageCapacity_ and not by stageFrames_.
    if (frames > stageCapacity_) {
        stages_.reset(new (std::nothrow) float[6 * static_cast<size_t>(frames)]);
        stageCapacity_ = stages_ ? frames : 0;
    }
    if (!stages_) {
        stageFrames_ = 0;
        return false;
    }
    stageFrames_ = frames;
    std::memset(stages_.get(), 0, sizeof(float) * 6 * static_cast<size_t>(stageCapacity_));
    return true;
}

void EarlyReflections::clear()
{
    // Covers both what was written before and the range now in use; frames beyond that are already
    // zero.
    if (ring_)
        std::memset(ring_.get(), 0, sizeof(float) * 2 * static_cast<size_t>(std::max(written_, used_)));
    written_ = 0;
    for (AllpassDiffuser& d : diffusers_)
        d.clear();
}

void EarlyReflections::scatter(const float* source, int32_t position, float toLeft, float toRight, int32_t frames)
{
    float* ring = ring_.get();
    while (frames > 0) {
        // The position must be below used_, so each run holds at least one frame and stops at the
        // ring's end.
        const int32_t run = std::min(frames, used_ - position);
        runs::scatter(ring + 2 * position, source, run, toLeft, toRight);
        source += run;
        frames -= run;
        position += run;
        if (position >= used_)
            position = 0;
    }
}

void EarlyReflections::process(const float* inputL, const float* inputR, float* outputL, float* outputR,
                               int32_t frames)
{
    if (!ring_ || !stages_)
        return;
    // Frames past the allocated count are not processed, so call allocate with the largest block
    // first.
    frames = std::clamp(frames, 0, stageFrames_);
    const size_t n = static_cast<size_t>(stageCapacity_);
    float* stage[3][2] = {{stages_.get(), stages_.get() + n},
                          {stages_.get() + 2 * n, stages_.get() + 3 * n},
                          {stages_.get() + 4 * n, stages_.get() + 5 * n}};
    const float* from[2] = {inputL, inputR};
    for (int32_t s = 0; s < 3; ++s) {
        const bool diffuse = stageSetting_ > 0.2f * static_cast<float>(s + 1);
        for (int32_t c = 0; c < 2; ++c) {
            if (diffuse)
                diffusers_[2 * s + c].process(from[c], stage[s][c], frames);
            else
                std::memcpy(stage[s][c], from[c], sizeof(float) * static_cast<size_t>(frames));
            // Each stage feeds the next, so later taps come from sound that has been diffused more
            // often.
            from[c] = stage[s][c];
        }
    }
    // Recorded before any scattering, so that clear and a shrinking ring know how far sound may
    // reach.
    written_ = used_;

    float* ring = ring_.get();
    for (int32_t start = 0; start < frames; start += chunk_) {
        const int32_t run = std::min(chunk_, frames - start);
        // All taps are scattered before the chunk is read because a short delay can land inside
        // it: 4 ms at factor 0.5 and 44100 Hz is 88 frames, less than a chunk of 256.
        for (int32_t j = 0; j < count_; ++j) {
            const int32_t s = stageOfTap(j) - 1;
            // Both current_ and the offset are below used_, so one subtraction is enough to wrap.
            int32_t p = current_ + offsetL_[j];
            if (p >= used_)
                p -= used_;
            scatter(stage[s][0] + start, p, gLL_[j], gLR_[j], run);
            p = current_ + offsetR_[j];
            if (p >= used_)
                p -= used_;
            scatter(stage[s][1] + start, p, gRL_[j], gRR_[j], run);
        }
        const float direct = direct_;
        int32_t k = start;
#if ORVAN_HAVE_SSE2_LANES
        // Four frames at a time while the current position does not wrap.
        const __m128 directs = _mm_set1_ps(direct);
        const __m128 zero = _mm_setzero_ps();
        while (k + 4 <= start + run) {
            // Fewer than four frames before the ring's end give zero steps, and the scalar loop
            // then finishes the chunk, wrap included.
            const int32_t steps = std::min(start + run - k, used_ - current_) / 4;
            if (steps == 0)
                break;
            for (int32_t q = 0; q < steps; ++q, k += 4) {
                float* frame = ring + 2 * current_;
                const __m128 f0 = _mm_loadu_ps(frame), f1 = _mm_loadu_ps(frame + 4);
                const __m128 left = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 right = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1));
                _mm_storeu_ps(outputL + k, _mm_add_ps(left, _mm_mul_ps(directs, _mm_loadu_ps(inputL + k))));
                _mm_storeu_ps(outputR + k, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(inputR + k), directs), right));
                // A frame is emptied once read, so the next lap starts from silence.
                _mm_storeu_ps(frame, zero);
                _mm_storeu_ps(frame + 4, zero);
                current_ += 4;
            }
            if (current_ >= used_)
                current_ = 0;
        }
#endif
        for (; k < start + run; ++k) {
            float* frame = ring + 2 * current_;
            const float inL = inputL[k], inR = inputR[k];
            outputL[k] = frame[0] + direct * inL;
            outputR[k] = inR * direct + frame[1];
            frame[0] = frame[1] = 0.0f;
            if (++current_ >= used_)
                current_ = 0;
        }
    }
}

} // namespace orvan
