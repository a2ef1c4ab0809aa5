#include "engine/effects/Limiter.h"

#include "engine/core/Lanes.h"
#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

constexpr float kTimeScaleMs = 100.0f; // a time value v is a time constant of 100 v ms
constexpr int32_t kMaxLookAhead = 1 << 30;

// exp(-1 / (time constant in samples)); 0 (instant) for no time.
float smoothingCoefficient(float v, float rate)
{
    const float samples = kTimeScaleMs * v * rate * 0.001f;
    return samples > 0.0f ? std::exp(-1.0f / samples) : 0.0f;
}

// max(|l|, |r|, ceiling), the first of equals kept, as std::max of the list does.
float level(float l, float r, float ceiling)
{
    return std::max({std::fabs(l), std::fabs(r), ceiling});
}

// The envelope trails a sudden peak by about one time constant, which is the whole look-ahead;
// bounding by the delayed samples themselves keeps them under the ceiling (the clamp only trims
// the rounding of ceiling / |sample| x sample).
float limited(float x, float gain, float ceiling) { return std::clamp(gain * x, -ceiling, ceiling); }
float gainFor(float envelope, float l, float r, float ceiling)
{
    const float bound = std::max({envelope, std::fabs(l), std::fabs(r)});
    return bound > 0.0f ? ceiling / bound : 0.0f;
}

// The hold counter after n samples that leave the held peak as it is: each adds one and
// starts over at 0 on reaching the look-ahead.
int32_t counterAfter(int32_t counter, int32_t n, int32_t lookAhead)
{
    if (n <= 0)
        return counter;
    if (lookAhead <= 1)
        return 0;
    if (counter + 1 >= lookAhead) { // a shortened look-ahead starts the count over
        counter = 0;
        --n;
    }
    return (counter + n) % lookAhead;
}

#if ORVAN_HAVE_SSE2_LANES
__m128 absolute(__m128 x) { return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
#endif

} // namespace

Limiter::Limiter()
{
    setName("limiter");
    setParameterCount(kParameterCount);
    setParameter(kCeiling, 0.9f);
    setParameter(kAttack, 0.01f);
    setParameter(kRelease, 0.01f);
    reset();
}

void Limiter::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    Module::setParameter(index, value);
    if (index == kAttack)
        updateAttack();
    else if (index == kRelease)
        updateRelease();
}

bool Limiter::setSampleRate(float rate)
{
    if (rate != sampleRate()) {
        Module::setSampleRate(rate);
        setActiveFlag(true);
        updateAttack();
        updateRelease();
    }
    return true;
}

void Limiter::updateAttack()
{
    const float v = value(kAttack);
    attackCoefficient_.store(smoothingCoefficient(v, sampleRate()), std::memory_order_relaxed);
    lookAhead_.store(truncToRange(kTimeScaleMs * v * sampleRate() * 0.001f, 0, kMaxLookAhead),
        std::memory_order_relaxed);
}

void Limiter::updateRelease()
{
    releaseCoefficient_.store(smoothingCoefficient(value(kRelease), sampleRate()), std::memory_order_relaxed);
}

void Limiter::reset()
{
    const float ceiling = clampToRange(value(kCeiling), 0.0f, 1e30f);
    heldPeak_ = envelope_ = ceiling;
    counter_ = 0;
    write_ = 0;
    for (auto& ring : ring_)
        std::fill(std::begin(ring), std::end(ring), 0.0f);
}

// The per-sample chain that links the channels is the held peak and the envelope; the rest is
// done a chunk at a time: the levels before the chain, the ring and the scaled output after
// it, both channels four samples at a time.
void Limiter::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!isActive() || frames <= 0 || !output || !input || !output[0] || !input[0])
        return;
    const bool stereo = input[1] && output[1];
    const float ceiling = clampToRange(value(kCeiling), 0.0f, 1e30f);
    const float attack = attackCoefficient_.load(std::memory_order_relaxed);
    const float release = releaseCoefficient_.load(std::memory_order_relaxed);
    const int32_t lookAhead = lookAhead_.load(std::memory_order_relaxed);
    // What the ring delays by: the look-ahead modulo its size, a full ring at 0.
    const int32_t delay = lookAhead % kRingSize != 0 ? lookAhead % kRingSize : kRingSize;
    static constexpr float kSilence[kChunk] = {};

    for (int32_t done = 0; done < frames; done += kChunk) {
        const int32_t n = std::min(kChunk, frames - done);
        const float* inL = input[0] + done;
        const float* inR = stereo ? input[1] + done : kSilence;
        Chunk c;
        const bool quiet = levels(inL, inR, ceiling, c.envelope, n);
        if (quiet && heldPeak_ == ceiling && envelope_ == ceiling) {
            // Every level is the ceiling and so are the held peak and the envelope: they stay,
            // the envelope is the levels already, and only the hold counter moves.
            counter_ = counterAfter(counter_, n, lookAhead);
        } else {
            // In locals: the chunk's stores cannot alias them.
            int32_t counter = counter_;
            float peak = heldPeak_, envelope = envelope_;
            for (int32_t i = 0; i < n; ++i) {
                const float level = c.envelope[i];
                if (++counter >= lookAhead || level > peak) {
                    peak = level;
                    counter = 0;
                }
                envelope = peak + (envelope - peak) * (envelope < peak ? attack : release);
                c.envelope[i] = envelope;
            }
            counter_ = counter;
            heldPeak_ = peak;
            envelope_ = envelope;
        }
        // Samples older than this chunk are read before the chunk overwrites their places.
        const int32_t fromBefore = std::min(delay, n);
        const int32_t read = (write_ - delay) & (kRingSize - 1);
        readRing(read, c, 0, fromBefore);
        writeRing(write_, inL, inR, n);
        readRing((read + fromBefore) & (kRingSize - 1), c, fromBefore, n - fromBefore);
        write_ = (write_ + n) & (kRingSize - 1);
        scaled(c, ceiling, output[0] + done, stereo ? output[1] + done : nullptr, n);
    }
}

void Limiter::writeRing(int32_t at, const float* left, const float* right, int32_t n)
{
    const int32_t first = std::min(n, kRingSize - at);
    std::copy_n(left, first, ring_[0] + at);
    std::copy_n(right, first, ring_[1] + at);
    std::copy_n(left + first, n - first, ring_[0]);
    std::copy_n(right + first, n - first, ring_[1]);
}

void Limiter::readRing(int32_t at, Chunk& to, int32_t offset, int32_t n) const
{
    const int32_t first = std::min(n, kRingSize - at);
    for (int ch = 0; ch < 2; ++ch) {
        std::copy_n(ring_[ch] + at, first, to.delayed[ch] + offset);
        std::copy_n(ring_[ch], n - first, to.delayed[ch] + offset + first);
    }
}


bool Limiter::levels(const float* left, const float* right, float ceiling, float* to, int32_t n)
{
    int32_t i = 0;
    bool atCeiling = true;
#if ORVAN_HAVE_SSE2_LANES
    // _mm_max_ps(a, b) is a > b ? a : b: the later operand wins ties and unordered pairs.
    const __m128 c = _mm_set1_ps(ceiling);
    __m128 equal = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; i + 4 <= n; i += 4) {
        const __m128 lr = _mm_max_ps(absolute(_mm_loadu_ps(right + i)), absolute(_mm_loadu_ps(left + i)));
        const __m128 x = _mm_max_ps(c, lr);
        equal = _mm_and_ps(equal, _mm_cmpeq_ps(x, c));
        _mm_storeu_ps(to + i, x);
    }
    atCeiling = _mm_movemask_ps(equal) == 0xF;
#endif
    for (; i < n; ++i) {
        to[i] = level(left[i], right[i], ceiling);
        atCeiling = atCeiling && to[i] == ceiling;
    }
    return atCeiling;
}

void Limiter::scaled(const Chunk& c, float ceiling, float* left, float* right, int32_t n)
{
    int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
    // std::clamp(x, lo, hi) is x < lo ? lo : (hi < x ? hi : x): max(lo, min(hi, x)) here.
    const __m128 hi = _mm_set1_ps(ceiling), lo = _mm_set1_ps(-ceiling);
    for (; i + 4 <= n; i += 4) {
        const __m128 dl = _mm_loadu_ps(c.delayed[0] + i), dr = _mm_loadu_ps(c.delayed[1] + i);
        const __m128 bound = _mm_max_ps(absolute(dr), _mm_max_ps(absolute(dl), _mm_loadu_ps(c.envelope + i)));
        const __m128 gain = _mm_and_ps(_mm_cmpgt_ps(bound, _mm_setzero_ps()), _mm_div_ps(hi, bound));
        _mm_storeu_ps(left + i, _mm_max_ps(lo, _mm_min_ps(hi, _mm_mul_ps(gain, dl))));
        if (right)
            _mm_storeu_ps(right + i, _mm_max_ps(lo, _mm_min_ps(hi, _mm_mul_ps(gain, dr))));
    }
#endif
    for (; i < n; ++i) {
        const float dl = c.delayed[0][i], dr = c.delayed[1][i];
        const float gain = gainFor(c.envelope[i], dl, dr, ceiling);
        left[i] = limited(dl, gain, ceiling);
        if (right)
            right[i] = limited(dr, gain, ceiling);
    }
}

} // namespace orvan
