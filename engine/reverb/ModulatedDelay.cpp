#include "engine/reverb/ModulatedDelay.h"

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

void ModulatedDelay::process(const float* inputA, const float* inputB, float* outputA, float* outputB,
                             int32_t frames)
{
    if (!memory_)
        return;
    float* const a = lineA_;
    float* const b = lineB_;
    int32_t wA = writeA_, wB = writeB_;
    int32_t fA = wA + delayA_, fB = wB + delayB_;
    if (fA > kLineLength)
        fA -= kLineLength;
    if (fB > kLineLength)
        fB -= kLineLength;
    float mA = modA_, mB = modB_, zA = dampA_, zB = dampB_;
    const float k1 = k1_, k2 = k2_, gA = gainA_, gB = gainB_, hA = halfA_, hB = halfB_;
    const float top = static_cast<float>(kLineLength);
    for (int32_t i = 0; i < frames; ++i) {
        const float inA = inputA[i], inB = inputB[i];

        float p = static_cast<float>(wA) - mA;
        if (p < 1.0f)
            p += top;
        int32_t r = std::clamp(static_cast<int32_t>(p), 1, kLineLength);
        const float tapA = a[r - 1] + (p - static_cast<float>(r)) * (a[r] - a[r - 1]);
        a[wA] += inA;
        zA = tapA * k1 + zA * k2;
        const float backA = zA * gA;

        p = static_cast<float>(wB) - mB;
        if (p < 1.0f)
            p += top;
        r = std::clamp(static_cast<int32_t>(p), 1, kLineLength);
        const float tapB = b[r - 1] + (p - static_cast<float>(r)) * (b[r] - b[r - 1]);
        b[wB] += inB;
        zB = tapB * k1 + zB * k2;
        const float backB = zB * gB;

        if (fA > kLineLength)
            fA = 1;
        if (fB > kLineLength)
            fB = 1;
        a[fA++] = -backB;
        b[fB++] = -backA;

        if (++wA > kLineLength) {
            a[0] = a[kLineLength];
            wA = 1;
        }
        if (++wB > kLineLength) {
            b[0] = b[kLineLength];
            wB = 1;
        }
        outputA[i] = tapA;
        outputB[i] = tapB;
        // The taps stay inside the line whatever the modulators give.
        mA = std::clamp(static_cast<float>(lfoA_.step() + 1.0) * hA, 0.0f, 2.0f * hA);
        mB = std::clamp(static_cast<float>(lfoB_.step() + 1.0) * hB, 0.0f, 2.0f * hB);
    }
    writeA_ = wA;
    writeB_ = wB;
    modA_ = mA;
    modB_ = mB;
    dampA_ = zA;
    dampB_ = zB;
}

} // namespace orvan
