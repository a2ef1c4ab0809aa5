/*
 * Filters a stereo block in place through one, two or four chained stages, each of which updates
 * its high, band and low values several times per sample. The mode picks a kernel from a table
 * built at compile time: run for one stage, runPipelined for two or four. Both load an Element's
 * state and coefficients into locals, ramp the coefficients after each sample and write everything
 * back at the end, so that the next block continues from there. A later stage takes the chosen
 * output of the stage before it as input, and that stage's notch magnitude scales its saturation.
 */
#include "engine/filters/MultiFilterKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// The kernels for targets without SIMD lanes: plain scalar code, each channel's chains side
// by side so that the processor overlaps them.

namespace orvan {

namespace {

// The order serves twice: as the index into e.state and as the order of the outs arrays below,
// from which kOut picks the tap. Changing one means changing the other.
enum Value { kLow, kNotch, kHigh, kBand };
enum Coefficient { kG, kK, kF, kSat };

// The per-sample loop for one tap and stage count. Both channels run side by side so that
// their independent dependency chains overlap; the state lives in locals for the whole block.
template <int Tap, int Stages>
void run(MultiFilter::Element& e, const float (&step)[4][2], float* left, float* right, int32_t frames)
{
    // The high and band taps and four-stage chains take four passes per sample, the rest two.
    // kStep balances this, so the passes of a sample add up to 4 * g either way: four of g or two
    // of 2 * g.
    constexpr int kOversampling = (Tap == 1 || Tap == 2 || Stages == 4) ? 4 : 2;
    constexpr float kStep = 4.0f / kOversampling;
    constexpr int kOut = Tap == 0 ? kLow : Tap == 1 ? kHigh : Tap == 2 ? kBand : kNotch;
    // Share of k in the damping of later stages; the rest is a constant. At 0.65 a k of 0.2
    // becomes 0.65 * 0.2 + 0.35 = 0.48, while a k of 1 stays 1. The notch tap uses k unchanged.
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
    for (int c = 0; c < 2; ++c) {
        g[c] = e.coefficient[kG][c];
        k[c] = e.coefficient[kK][c];
        f[c] = e.coefficient[kF][c];
        sat[c] = e.coefficient[kSat][c];
        dg[c] = step[kG][c];
        dk[c] = step[kK][c];
        df[c] = step[kF][c];
        dsat[c] = step[kSat][c];
    }
    float* io[2] = {left, right};

    for (int32_t i = 0; i < frames; ++i) {
        float x[2], y[2], mg[2], dry[2], damp1[2], damp2[2];
        for (int c = 0; c < 2; ++c) {
            x[c] = io[c][i];
            mg[c] = kStep * g[c];
            dry[c] = 1.0f - sat[c];
            // f is a ceiling on the damping. Both damping factors are worked out once and hold for
            // all passes of the sample.
            damp1[c] = 3.0f * std::min(k[c], f[c]);
            damp2[c] = 3.0f * std::min(kLater * k[c] + (1.0f - kLater), f[c]);
        }
        float damp[2] = {};
#pragma GCC unroll 4
        for (int r = 0; r < kOversampling; ++r)
#pragma GCC unroll 2
            for (int c = 0; c < 2; ++c) {
                damp[c] = damp1[c] * band[0][c];
                // The order matters: high uses the old band and low, band the new high, and low
                // the new band. From zero states with x = 1, mg = 0.2, damp1 = 1.5 and sat = 0,
                // the first pass gives high 1, band 0.2, low 0.04, and the second damp 0.3, high
                // 0.66, band 0.332, low 0.1064.
                high[0][c] = x[c] - (damp[c] + low[0][c]);
                const float b = band[0][c] + mg[c] * high[0][c];
                // Only the first stage bounds its band. With sat in 0..1 the factor on the next
                // line then stays at or below 1, so saturation can only slow low down. A NaN fails
                // both tests and passes through.
                band[0][c] = b < -1.0f ? -1.0f : (b > 1.0f ? 1.0f : b);
                low[0][c] = low[0][c] + mg[c] * band[0][c] * (dry[c] + sat[c] * std::fabs(band[0][c]));
            }
        for (int c = 0; c < 2; ++c) {
            // damp is left over from the last pass and was taken from band before that pass
            // changed it; recomputing it from the final band would give another notch.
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
void runPipelined(MultiFilter::Element& e, const float (&step)[4][2], float* left, float* right, int32_t frames)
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
    for (int c = 0; c < 2; ++c) {
        dg[c] = step[kG][c];
        dk[c] = step[kK][c];
        df[c] = step[kF][c];
        dsat[c] = step[kSat][c];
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

    // The extra Stages - 1 steps drain the chain. With 3 frames and 2 stages, step 0 runs stage 0
    // on sample 0, steps 1 and 2 run both stages, and step 3 runs stage 1 on sample 2. The counter
    // hides the parameter of the same name, so the ramp steps must be copied out before the loop.
    for (int32_t step = 0; step < frames + Stages - 1; ++step) {
        // Later stages first: each reads what the stage before it handed on in the last step.
#pragma GCC unroll 4
        for (int s = Stages - 1; s >= 0; --s) {
            const int32_t i = step - s;
            // A stage with no sample yet, or none left, also leaves its ramp alone, so each stage
            // makes exactly frames ramp steps.
            if (i < 0 || i >= frames)
                continue;
#pragma GCC unroll 2
            for (int c = 0; c < 2; ++c) {
                // Stage s - 1 handled sample i in the previous step, so the zeros these arrays
                // start with are never used. Working in place is possible because the last stage
                // writes Stages - 1 samples behind the one stage 0 reads.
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
        // All stages started from the same coefficients and made the same number of ramp steps, so
        // the copy of stage 0 stands for the rest.
        e.coefficient[kG][c] = g[0][c];
        e.coefficient[kK][c] = k[0][c];
        e.coefficient[kF][c] = f[0][c];
        e.coefficient[kSat][c] = sat[0][c];
    }
}

// The remainder of the mode by 3 selects one, two or four stages and the quotient selects the tap:
// mode 7 gives tap 2, the band output, with two stages.
template <int... Modes>
constexpr auto makeKernels(std::integer_sequence<int, Modes...>)
{
    return std::array<MultiFilterKernel, sizeof...(Modes)>{
        (Modes % 3 == 0 ? &run<Modes / 3, 1> : Modes % 3 == 1 ? &runPipelined<Modes / 3, 2> : &runPipelined<Modes / 3, 4>)...};
}

constexpr auto kKernels = makeKernels(std::make_integer_sequence<int, MultiFilter::kModes>{});

} // namespace

// A mode outside the table takes the nearest end, so the lookup stays in range.
MultiFilterKernel portableMultiFilterKernel(int32_t mode) { return kKernels[std::clamp<int32_t>(mode, 0, MultiFilter::kModes - 1)]; }

} // namespace orvan
