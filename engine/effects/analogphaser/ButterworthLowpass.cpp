/*
 * Computes the low-pass coefficients from constants and limits that setSampleRate must have stored
 * first; after a rate change the old coefficients stay until the next design.
 */
#include "engine/effects/analogphaser/ButterworthLowpass.h"

#include "engine/effects/UnitMath.h"

#include <cmath>
#include <numbers>

namespace orvan {

namespace {
// The damping of the two sections of a fourth-order Butterworth: 2 cos(3 pi / 8), 2 cos(pi / 8).
constexpr float kDamping[2] = {0.765367f, 1.847759f};
constexpr float kLowestShare = 0.0005f, kHighestShare = 0.4999f;
constexpr float kResonanceNarrowing = 6.0f;
} // namespace

ButterworthLowpass::ButterworthLowpass()
{
    setSampleRate(44100.0f);
    design(22050.0f, 0.0f);
}

void ButterworthLowpass::setSampleRate(float rate)
{
    twiceRate_ = 2.0f * rate;
    piOverRate_ = std::numbers::pi_v<float> / rate;
    lowest_ = kLowestShare * rate;
    highest_ = kHighestShare * rate;
    clear();
}

void ButterworthLowpass::design(float cutoff, float resonance)
{
    const float fc = clampToRange(cutoff, lowest_, highest_);
    const float res = clampToRange(resonance, 0.0f, 1.0f);
    const float omega = twiceRate_ * std::tan(piOverRate_ * fc);
    // twiceRate_ cancels out, leaving k = 1 / tan(pi fc / rate), so a cutoff at a quarter of the
    // rate gives k = 1. The limits on fc keep the tangent finite and above zero.
    const float k = twiceRate_ / omega;
    const float a = k * k + 1.0f;
    const float b = 2.0f - 2.0f * k * k;
    // Full resonance leaves a seventh of the damping.
    const float narrowing = 1.0f / (1.0f + kResonanceNarrowing * res);
    float a0[2];
    float a1[2];
    float a2[2];
    for (int32_t s = 0; s < 2; ++s) {
        const float d = k * kDamping[s] * narrowing;
        a0[s] = a + d;
        a1[s] = b / a0[s];
        a2[s] = (a - d) / a0[s];
    }
    // The gains of both sections are merged into one factor; the pair passes 0 Hz at gain 1 for
    // any cutoff and resonance.
    c_ = {1.0f / (a0[0] * a0[1]), a1[0], a2[0], a1[1], a2[1]};
}

} // namespace orvan
