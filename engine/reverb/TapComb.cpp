/*
 * Runs one damped feedback comb over borrowed memory, fed by a backward-moving tap in a shared
 * ring. Setters leave ring and tap changes pending, and beginBlock() takes them up together before
 * any sample is processed. Nothing here locks, so setters must not overlap process(). The written_
 * mark bounds the cells that may be non-zero, which lets clear() skip the rest.
 */
#include "engine/reverb/TapComb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvan {

namespace {
constexpr float kStateFloor = 1e-34f;
}

void TapComb::attachBuffer(float* memory, int32_t capacity)
{
    // The memory must hold at least kMinLength floats, since a smaller capacity is raised to that.
    buffer_ = memory;
    capacity_ = memory ? std::max(capacity, kMinLength) : 0;
    length_ = std::clamp(length_, kMinLength, std::max(capacity_, kMinLength));
    position_ = 0;
    // Counts all of the new memory as written, so that clear() zeroes the whole of it.
    written_ = capacity_;
    clear();
}

int32_t TapComb::wrapRing(int64_t index, int32_t length) const
{
    if (length <= 0)
        return 0;
    // The remainder keeps the sign of the index: -3 in a ring of 10 gives -3, then 7.
    index %= length;
    return static_cast<int32_t>(index < 0 ? index + length : index);
}

void TapComb::setRing(const float* base, int32_t length)
{
    pendingRing_ = base;
    pendingRingLength_ = base ? std::max(length, 0) : 0;
    pendingTap_ = wrapRing(tapOffset_, pendingRingLength_);
    updateTapGain();
    tapMoved_ = true;
}

void TapComb::setTapOffset(int32_t offset, int32_t ringPosition)
{
    tapOffset_ = length_ * (std::max(offset, 0) / length_);
    // beginBlock() installs ring, length and tap together, so with nothing pending the current
    // ring is carried over; a ring already pending is kept.
    if (!tapMoved_) {
        pendingRing_ = ring_;
        pendingRingLength_ = ringLength_;
    }
    pendingTap_ = wrapRing(static_cast<int64_t>(ringPosition) + tapOffset_, pendingRingLength_);
    tapMoved_ = true;
    updateTapGain();
}

void TapComb::setLength(int32_t n)
{
    length_ = std::clamp(n, kMinLength, std::max(capacity_, kMinLength));
    if (position_ >= length_)
        position_ = 0;
    // Zeroes the cells cut off, so that a later, longer length does not replay old sound.
    if (buffer_ && written_ > length_) {
        std::memset(buffer_ + length_, 0, sizeof(float) * static_cast<size_t>(written_ - length_));
        written_ = length_;
    }
    feedback_ = static_cast<float>(-std::pow(decay_, length_));
    updateTapGain();
}

void TapComb::setDecay(float damping, double perSampleDecay)
{
    decay_ = perSampleDecay;
    feedback_ = static_cast<float>(std::pow(decay_, length_));
    damping_ = damping;
    pass_ = 1.0f - damping;
    state_ = 0.0f;
}

void TapComb::setTapLevel(float level)
{
    tapLevel_ = level;
    updateTapGain();
}

void TapComb::setShape(float shape, int32_t shortLength)
{
    shape_ = shape;
    shortLength_ = shortLength;
    updateTapGain();
}

void TapComb::updateTapGain()
{
    float gain = static_cast<float>(std::pow(decay_, tapOffset_)) + tapLevel_;
    // Shorter combs get less input, down to the share e. With shape 1, e is 0.25, so a length of
    // 1500 against 3000 scales the gain by 0.25 + 0.75 * 0.5 = 0.625.
    if (length_ < shortLength_) {
        const float e = (1.0f - shape_) * 0.75f + 0.25f;
        gain *= e + (1.0f - e) * static_cast<float>(length_) / static_cast<float>(shortLength_);
    }
    tapGain_ = gain;
}

bool TapComb::beginBlock()
{
    if (!buffer_)
        return false;
    if (tapMoved_) {
        ring_ = pendingRing_;
        ringLength_ = pendingRingLength_;
        tap_ = pendingTap_;
        tapMoved_ = false;
    }
    // The block may write any cell below length_, so clear() must cover them all.
    written_ = std::max(written_, length_);
    clean_ = false;
    return true;
}

void TapComb::process(float* accumulator, int32_t frames)
{
    if (!beginBlock())
        return;
    const float gain = tapGain_, feedback = feedback_, damping = damping_, pass = pass_;
    float s = state_;
    if (!ring_ || ringLength_ <= 0) {
        // No ring to read: the comb only rings out what it holds.
        while (frames > 0) {
            const int32_t run = std::min(frames, length_ - position_);
            float* cell = buffer_ + position_;
            for (int32_t k = 0; k < run; ++k) {
                const float h = cell[k];
                accumulator[k] += h;
                s = pass * h + damping * s;
                cell[k] = -(s * feedback);
            }
            accumulator += run;
            frames -= run;
            position_ += run;
            if (position_ >= length_)
                position_ = 0;
        }
    } else {
        while (frames > 0) {
            // Stops at the end of the delay memory or at ring index 0, whichever is nearer, so the
            // inner loop needs no wrap test. A tap at 5 allows 6 samples, in[0] to in[-5], and
            // then jumps to the ring's last cell.
            const int32_t run = std::min({frames, length_ - position_, tap_ + 1});
            float* cell = buffer_ + position_;
            const float* in = ring_ + tap_;
            for (int32_t k = 0; k < run; ++k) {
                // Read before the cell is overwritten: this is the value stored length_ samples
                // ago.
                const float h = cell[k];
                accumulator[k] += h;
                s = pass * (h + gain * in[-k]) + damping * s;
                cell[k] = -(s * feedback);
            }
            accumulator += run;
            frames -= run;
            position_ += run;
            if (position_ >= length_)
                position_ = 0;
            tap_ -= run;
            if (tap_ < 0)
                tap_ = ringLength_ - 1;
        }
    }
    // Drops a fading state to zero while it is still above the subnormal floats, which can be slow
    // to compute with.
    if (std::fabs(s) < kStateFloor)
        s = 0.0f;
    state_ = s;
}

void TapComb::clear()
{
    if (buffer_ && written_ > 0)
        std::memset(buffer_, 0, sizeof(float) * static_cast<size_t>(std::min(written_, capacity_)));
    written_ = 0;
    state_ = 0.0f;
    clean_ = true;
}

} // namespace orvan
