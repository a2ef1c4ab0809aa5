#include "engine/reverb/ModulatedDelay.h"

#include "engine/core/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace orvan {

namespace {
constexpr size_t kLineSize = ModulatedDelay::kLineLength + 1;

int32_t scaled(int32_t value, double ratio, int32_t low, int32_t high)
{
    const double v = std::trunc(static_cast<double>(value) * ratio);
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(low), static_cast<double>(high)));
}
} // namespace

ModulatedDelay::ModulatedDelay()
    : memory_(new (std::nothrow) float[2 * kLineSize]),
      lfoA_(44100.0, 44100.0 / 90.0, 0.0), lfoB_(44100.0, 44100.0 / 120.0, 0.0)
{
    if (memory_) {
        lineA_ = memory_.get();
        lineB_ = lineA_ + kLineSize;
    }
    updateDerived();
    clear();
}

void ModulatedDelay::updateDerived()
{
    omegaA_ = 2.0 * std::numbers::pi / periodA_;
    omegaB_ = 2.0 * std::numbers::pi / periodB_;
    halfA_ = static_cast<float>(depthA_) * 0.5f;
    halfB_ = static_cast<float>(depthB_) * 0.5f;
}

void ModulatedDelay::setSampleRate(float rate)
{
    if (!(rate > 1.0f))
        return;
    const double ratio = static_cast<double>(rate) / rate_;
    // Lengths and depths are kept within the line whatever the rate.
    delayA_ = scaled(delayA_, ratio, 0, kLineLength);
    delayB_ = scaled(delayB_, ratio, 0, kLineLength);
    periodA_ = scaled(periodA_, ratio, 1, 1 << 30);
    periodB_ = scaled(periodB_, ratio, 1, 1 << 30);
    depthA_ = scaled(depthA_, ratio, 0, kMaxDepth);
    depthB_ = scaled(depthB_, ratio, 0, kMaxDepth);
    updateDerived();
    lfoA_.setSampleRate(rate);
    lfoB_.setSampleRate(rate);
    writeA_ = writeB_ = 1;
    clear();
    rate_ = rate;
}

void ModulatedDelay::setDelays(float msA, float msB)
{
    const auto samples = [this](float ms) {
        const double v = std::trunc(static_cast<double>(ms) * rate_ * 0.001);
        return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(kLineLength)));
    };
    delayA_ = samples(msA);
    delayB_ = samples(msB);
    if (!memory_)
        return;
    std::memset(lineA_ + delayA_, 0, sizeof(float) * (kLineSize - static_cast<size_t>(delayA_)));
    std::memset(lineB_ + delayB_, 0, sizeof(float) * (kLineSize - static_cast<size_t>(delayB_)));
}

void ModulatedDelay::setModRates(float a, float b)
{
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    periodA_ = std::max(1, static_cast<int32_t>(rate_ / (a * a * 19.95f + 0.05f)));
    periodB_ = std::max(1, static_cast<int32_t>(rate_ / (b * b * 19.95f + 0.05f)));
    updateDerived();
    lfoA_.setFrequency(static_cast<double>(rate_) / periodA_);
    lfoB_.setFrequency(static_cast<double>(rate_) / periodB_);
}

void ModulatedDelay::setModDepths(float a, float b)
{
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    depthA_ = std::min(static_cast<int32_t>(a * a * rate_ * 0.05f), kMaxDepth);
    depthB_ = std::min(static_cast<int32_t>(b * b * rate_ * 0.05f), kMaxDepth);
    updateDerived();
}

void ModulatedDelay::setFeedback(float damping, double perSampleDecay)
{
    gainA_ = static_cast<float>(std::pow(perSampleDecay, delayA_));
    gainB_ = static_cast<float>(std::pow(perSampleDecay, delayB_));
    dampA_ = dampB_ = 0.0f;
    k1_ = 1.0f - damping;
    k2_ = damping * 0.6f;
}

void ModulatedDelay::clear()
{
    if (memory_)
        std::memset(memory_.get(), 0, sizeof(float) * 2 * kLineSize);
    dampA_ = dampB_ = 0.0f;
}

// A block runs in stretches that no write position wraps inside, of at most kStretch samples.
// For a stretch, the two oscillators step side by side first and give every sample's
// modulation offsets; then the read positions and fractions of both lines are formed two
// samples at a time; then the lines run sample by sample in the order of the one-sample
// update, since a read may fall on a sample written a moment before. The values are those of
// the one-sample loop.
void ModulatedDelay::process(const float* inputA, const float* inputB, float* outputA, float* outputB,
                             int32_t frames)
{
    if (!memory_)
        return;
    constexpr int32_t kStretch = 64;
    constexpr int32_t kLength = kLineLength;
    float* const a = lineA_;
    float* const b = lineB_;
    int32_t wA = writeA_, wB = writeB_;
    int32_t fA = wA + delayA_, fB = wB + delayB_;
    if (fA > kLength)
        fA -= kLength;
    if (fB > kLength)
        fB -= kLength;
    float zA = dampA_, zB = dampB_;
    const float k1 = k1_, k2 = k2_, gA = gainA_, gB = gainB_;
    lfoA_.refresh();
    lfoB_.refresh();

    // Per sample i of a stretch: offsets[2i], offsets[2i + 1] for lines A and B (one more pair
    // for the sample after), read rows[2i], rows[2i + 1] with fractions parts[2i], parts[2i + 1].
    alignas(16) float offsets[2 * kStretch + 4];
    alignas(16) int32_t rows[2 * kStretch];
    alignas(16) float parts[2 * kStretch];
    offsets[0] = modA_;
    offsets[1] = modB_;

    int32_t done = 0;
    while (done < frames) {
        if (fA > kLength)
            fA = 1;
        if (fB > kLength)
            fB = 1;
        const int32_t run = std::min({frames - done, kStretch, kLength + 1 - wA, kLength + 1 - wB,
                                      kLength + 1 - fA, kLength + 1 - fB});
        stepOffsets(offsets, run);
        readPositions(offsets, wA, wB, rows, parts, run);

        const float* inA = inputA + done;
        const float* inB = inputB + done;
        float* outA = outputA + done;
        float* outB = outputB + done;
        float* const writeA = a + wA;
        float* const writeB = b + wB;
        float* const backIntoA = a + fA;
        float* const backIntoB = b + fB;
        for (int32_t i = 0; i < run; ++i) {
            const float sampleA = inA[i], sampleB = inB[i];
            const int32_t rA = rows[2 * i], rB = rows[2 * i + 1];
            const float tapA = a[rA - 1] + parts[2 * i] * (a[rA] - a[rA - 1]);
            writeA[i] += sampleA;
            zA = tapA * k1 + zA * k2;
            const float backA = zA * gA;
            const float tapB = b[rB - 1] + parts[2 * i + 1] * (b[rB] - b[rB - 1]);
            writeB[i] += sampleB;
            zB = tapB * k1 + zB * k2;
            const float backB = zB * gB;
            backIntoA[i] = -backB;
            backIntoB[i] = -backA;
            outA[i] = tapA;
            outB[i] = tapB;
        }

        fA += run;
        fB += run;
        wA += run;
        if (wA > kLength) {
            a[0] = a[kLength];
            wA = 1;
        }
        wB += run;
        if (wB > kLength) {
            b[0] = b[kLength];
            wB = 1;
        }
        offsets[0] = offsets[2 * run];
        offsets[1] = offsets[2 * run + 1];
        done += run;
    }
    writeA_ = wA;
    writeB_ = wB;
    modA_ = offsets[0];
    modB_ = offsets[1];
    dampA_ = zA;
    dampB_ = zB;
}

// offsets[2 (i + 1)] and offsets[2 (i + 1) + 1] from the oscillators' step i, i < count: the
// offset (step + 1) x half depth, kept within 0 .. the full depth so the taps stay inside the
// line whatever the oscillators give.
void ModulatedDelay::stepOffsets(float* offsets, int32_t count)
{
#if ORVAN_HAVE_SSE2_LANES
    __m128d y1 = _mm_setr_pd(lfoA_.y1_, lfoB_.y1_);
    __m128d y2 = _mm_setr_pd(lfoA_.y2_, lfoB_.y2_);
    __m128d y = _mm_setr_pd(lfoA_.y_, lfoB_.y_);
    const __m128d twoCos = _mm_setr_pd(lfoA_.twoCos_, lfoB_.twoCos_);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128 half = _mm_setr_ps(halfA_, halfB_, 0.0f, 0.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 full = _mm_setr_ps(2.0f * halfA_, 2.0f * halfB_, 0.0f, 0.0f);
    for (int32_t i = 1; i <= count; ++i) {
        y = _mm_sub_pd(_mm_mul_pd(twoCos, y1), y2);
        y2 = y1;
        y1 = y;
        // std::clamp(v, 0, full): v < 0 ? 0 : full < v ? full : v.
        const __m128 v = _mm_mul_ps(_mm_cvtpd_ps(_mm_add_pd(y, one)), half);
        _mm_storel_pi(reinterpret_cast<__m64*>(offsets + 2 * i), _mm_min_ps(full, _mm_max_ps(zero, v)));
    }
    lfoA_.y_ = _mm_cvtsd_f64(y);
    lfoB_.y_ = _mm_cvtsd_f64(_mm_unpackhi_pd(y, y));
    lfoA_.y1_ = _mm_cvtsd_f64(y1);
    lfoB_.y1_ = _mm_cvtsd_f64(_mm_unpackhi_pd(y1, y1));
    lfoA_.y2_ = _mm_cvtsd_f64(y2);
    lfoB_.y2_ = _mm_cvtsd_f64(_mm_unpackhi_pd(y2, y2));
#else
    for (int32_t i = 1; i <= count; ++i) {
        offsets[2 * i] = std::clamp(static_cast<float>(lfoA_.step() + 1.0) * halfA_, 0.0f, 2.0f * halfA_);
        offsets[2 * i + 1] = std::clamp(static_cast<float>(lfoB_.step() + 1.0) * halfB_, 0.0f, 2.0f * halfB_);
    }
#endif
}

// For sample i < count, with write positions wA + i and wB + i: the position p = write - offset
// (one line length on when below 1), its row r (integer part, within 1 .. the line length) and
// the fraction p - r.
void ModulatedDelay::readPositions(const float* offsets, int32_t wA, int32_t wB, int32_t* rows, float* parts,
                                   int32_t count)
{
    const float top = static_cast<float>(kLineLength);
    int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
    __m128 write = _mm_setr_ps(static_cast<float>(wA), static_cast<float>(wB), static_cast<float>(wA + 1),
                               static_cast<float>(wB + 1));
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 tops = _mm_set1_ps(top);
    const __m128i lowest = _mm_set1_epi32(1);
    const __m128i highest = _mm_set1_epi32(kLineLength);
    for (; i + 2 <= count; i += 2) {
        __m128 p = _mm_sub_ps(write, _mm_loadu_ps(offsets + 2 * i));
        const __m128 below = _mm_cmplt_ps(p, one);
        p = _mm_or_ps(_mm_and_ps(below, _mm_add_ps(p, tops)), _mm_andnot_ps(below, p));
        __m128i r = _mm_cvttps_epi32(p);
        __m128i under = _mm_cmplt_epi32(r, lowest);
        r = _mm_or_si128(_mm_and_si128(under, lowest), _mm_andnot_si128(under, r));
        const __m128i over = _mm_cmpgt_epi32(r, highest);
        r = _mm_or_si128(_mm_and_si128(over, highest), _mm_andnot_si128(over, r));
        _mm_store_si128(reinterpret_cast<__m128i*>(rows + 2 * i), r);
        _mm_store_ps(parts + 2 * i, _mm_sub_ps(p, _mm_cvtepi32_ps(r)));
        write = _mm_add_ps(write, two);
    }
#endif
    for (; i < count; ++i) {
        const int32_t w[2] = {wA + i, wB + i};
        for (int32_t line = 0; line < 2; ++line) {
            float p = static_cast<float>(w[line]) - offsets[2 * i + line];
            if (p < 1.0f)
                p += top;
            const int32_t r = std::clamp(static_cast<int32_t>(p), 1, kLineLength);
            rows[2 * i + line] = r;
            parts[2 * i + line] = p - static_cast<float>(r);
        }
    }
}

} // namespace orvan
