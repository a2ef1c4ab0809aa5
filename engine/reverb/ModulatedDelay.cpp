/*
 * Runs two modulated delay lines that feed each other, with damping and a sign change in the loop.
 * Setters turn times and rates into whole samples at the current rate, and updateDerived follows
 * any change of period or depth. process cuts a block into stretches without a wrap; for each one
 * it steps the oscillators, turns their offsets into read positions, then runs both lines. Write
 * positions, modulation offsets and damping memory carry over between calls, so the sound
 * continues across block borders.
 */
#include "engine/reverb/ModulatedDelay.h"

#include "engine/core/CpuLanes.h"
#include "engine/reverb/ModulatedDelayKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace orvan {

namespace {
// Samples live in cells 1 to kLineLength. Cell 0 repeats the last one, so that interpolation at
// cell 1 has a left neighbour.
constexpr size_t kLineSize = ModulatedDelay::kLineLength + 1;

int32_t scaled(int32_t value, double ratio, int32_t low, int32_t high)
{
    // Clamping happens in double, before the cast, because converting a value out of range to
    // int32_t is undefined.
    const double v = std::trunc(static_cast<double>(value) * ratio);
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(low), static_cast<double>(high)));
}
} // namespace

ModulatedDelay::ModulatedDelay()
    : memory_(new (std::nothrow) float[2 * kLineSize]),
      lfoA_(44100.0, 44100.0 / 90.0, 0.0), lfoB_(44100.0, 44100.0 / 120.0, 0.0)
{
    // Both lines share one allocation. If it fails, the line pointers are not set here, and
    // process returns without touching its outputs.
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
    // An oscillator value from -1 to 1, plus one, times half the depth gives 0 to the full depth:
    // a depth of 40 yields 0, 20 and 40 for -1, 0 and 1.
    halfA_ = static_cast<float>(depthA_) * 0.5f;
    halfB_ = static_cast<float>(depthB_) * 0.5f;
}

void ModulatedDelay::setSampleRate(float rate)
{
    if (!(rate > 1.0f))
        return;
    // The ratio is taken against the old rate, so rate_ must be replaced only after everything is
    // rescaled. Doubling the rate turns a delay of 1000 samples into 2000, if the line is that
    // long.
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
    // The delay is at most kLineLength, so at least the last cell is cleared and the fill ends
    // exactly at the line's end. Cells below the delay keep their sound.
    std::memset(lineA_ + delayA_, 0, sizeof(float) * (kLineSize - static_cast<size_t>(delayA_)));
    std::memset(lineB_ + delayB_, 0, sizeof(float) * (kLineSize - static_cast<size_t>(delayB_)));
}

void ModulatedDelay::setModRates(float a, float b)
{
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    // The square gives finer control at slow rates, from 0.05 to 20 Hz. At 44100 Hz, a = 0.5 gives
    // 5.0375 Hz and a period of 8754 samples.
    periodA_ = std::max(1, static_cast<int32_t>(rate_ / (a * a * 19.95f + 0.05f)));
    periodB_ = std::max(1, static_cast<int32_t>(rate_ / (b * b * 19.95f + 0.05f)));
    updateDerived();
    // The frequency comes from the truncated period, so the oscillator and periodA_ agree.
    lfoA_.setFrequency(static_cast<double>(rate_) / periodA_);
    lfoB_.setFrequency(static_cast<double>(rate_) / periodB_);
}

void ModulatedDelay::setModDepths(float a, float b)
{
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    // Full depth is 50 ms unless kMaxDepth is smaller; a = 0.5 at 44100 Hz asks for 551 samples.
    depthA_ = std::min(static_cast<int32_t>(a * a * rate_ * 0.05f), kMaxDepth);
    depthB_ = std::min(static_cast<int32_t>(b * b * rate_ * 0.05f), kMaxDepth);
    updateDerived();
}

void ModulatedDelay::setFeedback(float damping, double perSampleDecay)
{
    // The decay per sample is raised to the line's length, so 0.999 over 1000 samples gives about
    // 0.37. Call this after setDelays or setSampleRate if the gains are to follow the new lengths.
    gainA_ = static_cast<float>(std::pow(perSampleDecay, delayA_));
    gainB_ = static_cast<float>(std::pow(perSampleDecay, delayB_));
    dampA_ = dampB_ = 0.0f;
    // A damping of 0 passes the tap unchanged; higher values mix in more of the previous filtered
    // sample and dull the feedback.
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
// modulation offsets; then the read positions and fractions of both lines are formed several
// samples at a time; then the lines run sample by sample, side by side, in the order of the
// one-sample update, since a read may fall on a sample written a moment before
// (ModulatedDelayKernels.h). The values are those of the one-sample loop.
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
    // Feedback is stored one delay ahead of the write position, and input is added when the write
    // position gets there. The sum is at most twice kLength, so one subtraction brings it back to
    // 1 to kLength.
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
    alignas(32) float offsets[2 * kStretch + 8];
    alignas(32) int32_t rows[2 * kStretch];
    alignas(32) float parts[2 * kStretch];
    offsets[0] = modA_;
    offsets[1] = modB_;

    int32_t done = 0;
    while (done < frames) {
        if (fA > kLength)
            fA = 1;
        if (fB > kLength)
            fB = 1;
        // Each term is at least 1, so the loop always advances. If kLength were 1000 and wA 990,
        // the run could be at most 11, filling cells 990 to 1000.
        const int32_t run = std::min({frames - done, kStretch, kLength + 1 - wA, kLength + 1 - wB,
                                      kLength + 1 - fA, kLength + 1 - fB});
        stepOffsets(offsets, run);
        readPositions(offsets, wA, wB, rows, parts, run);

        const moddelay::Stretch t{a, b, a + wA, b + wB, a + fA, b + fB,
                                  inputA + done, inputB + done, outputA + done, outputB + done};
        runLines(t, rows, parts, run, k1, k2, gA, gB, zA, zB);

        fA += run;
        fB += run;
        wA += run;
        if (wA > kLength) {
            // Copied only now, because the last cell is not complete until its input has been
            // added.
            a[0] = a[kLength];
            wA = 1;
        }
        wB += run;
        if (wB > kLength) {
            b[0] = b[kLength];
            wB = 1;
        }
        // The extra pair becomes the first of the next stretch, so the result does not depend on
        // where stretches end.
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

// offsets[2 (i + 1) + line] from the oscillators' step i, i < count (ModulatedDelayKernels.h).
void ModulatedDelay::stepOffsets(float* offsets, int32_t count)
{
#if ORVAN_HAVE_SSE2_LANES
    // The state of both oscillators is gathered into lanes, stepped together, and written back
    // afterwards so the next stretch continues from it.
    moddelay::Sweep s{{lfoA_.y_, lfoB_.y_}, {lfoA_.y1_, lfoB_.y1_}, {lfoA_.y2_, lfoB_.y2_},
                      {lfoA_.twoCos_, lfoB_.twoCos_}, {halfA_, halfB_}};
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled())
        moddelay::stepOffsetsAvx2(s, offsets, count);
    else
#endif
        moddelay::stepOffsets(s, offsets, count);
    lfoA_.y_ = s.y[0];
    lfoB_.y_ = s.y[1];
    lfoA_.y1_ = s.y1[0];
    lfoB_.y1_ = s.y1[1];
    lfoA_.y2_ = s.y2[0];
    lfoB_.y2_ = s.y2[1];
#else
    for (int32_t i = 1; i <= count; ++i) {
        // The clamp keeps the offset between 0 and the depth even if a step strays slightly past
        // -1 or 1.
        offsets[2 * i] = std::clamp(static_cast<float>(lfoA_.step() + 1.0) * halfA_, 0.0f, 2.0f * halfA_);
        offsets[2 * i + 1] = std::clamp(static_cast<float>(lfoB_.step() + 1.0) * halfB_, 0.0f, 2.0f * halfB_);
    }
#endif
}

void ModulatedDelay::runLines(const moddelay::Stretch& t, const int32_t* rows, const float* parts, int32_t run,
                              float k1, float k2, float gA, float gB, float& zA, float& zB)
{
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled()) {
        moddelay::runLinesAvx2(t, rows, parts, run, k1, k2, gA, gB, zA, zB);
        return;
    }
#endif
#if ORVAN_HAVE_SSE2_LANES
    moddelay::runLines(t, rows, parts, run, k1, k2, gA, gB, zA, zB);
#else
    for (int32_t i = 0; i < run; ++i) {
        const int32_t rA = rows[2 * i], rB = rows[2 * i + 1];
        // Linear interpolation between neighbours: cells of 0.2 and 0.6 with a fraction of 0.25
        // give 0.3. The row must be at least 1, since the cell before it is read.
        const float tapA = t.a[rA - 1] + parts[2 * i] * (t.a[rA] - t.a[rA - 1]);
        // Adds to the cell, because it already holds feedback stored earlier.
        t.writeA[i] += t.inA[i];
        zA = tapA * k1 + zA * k2;
        const float backA = zA * gA;
        const float tapB = t.b[rB - 1] + parts[2 * i + 1] * (t.b[rB] - t.b[rB - 1]);
        t.writeB[i] += t.inB[i];
        zB = tapB * k1 + zB * k2;
        const float backB = zB * gB;
        // Each line's feedback goes into the other, inverted. Plain assignment discards what the
        // cell held from the previous lap.
        t.backIntoA[i] = -backB;
        t.backIntoB[i] = -backA;
        t.outA[i] = tapA;
        t.outB[i] = tapB;
    }
#endif
}

void ModulatedDelay::readPositions(const float* offsets, int32_t wA, int32_t wB, int32_t* rows, float* parts,
                                   int32_t count)
{
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled()) {
        moddelay::readPositionsAvx2(offsets, wA, wB, rows, parts, count, kLineLength);
        return;
    }
#endif
    // Unlike the line kernels, this form also serves builds without vector lanes.
    moddelay::readPositions(offsets, wA, wB, rows, parts, count, kLineLength);
}

} // namespace orvan
