#include "engine/filters/MultiFilterKernels.h"

#include "engine/core/Lanes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace orvan {

#if ORVAN_HAVE_SSE2_LANES
namespace {

enum Value { kLow, kNotch, kHigh, kBand };

// Where each (stage, channel) chain sits: {left, right} pairs of one stage, two stages to a
// vector. Four stages: {1 left, 1 right, 2 left, 2 right} and {3 left, 3 right, 4 left,
// 4 right}; two stages: the first of these; one stage: {left, right, -, -}. Every chain runs
// in its own lane; stage s works on the sample that stage s - 1 finished in the step before,
// so all chains of a sample overlap instead of waiting for each other.
template <int Stages>
struct Layout {
    static constexpr int kVectors = Stages == 4 ? 2 : 1;
    static constexpr int stage(int vector, int lane) { return Stages == 1 ? 0 : 2 * vector + lane / 2; }
    // Channels 2 and 3 are the unused lanes of the one-stage layout.
    static constexpr int channel(int lane) { return Stages == 1 ? lane : lane % 2; }
    // Only vector 0 holds first stages, which limit their band and saturate by it.
    static constexpr bool holdsFirst(int vector) { return vector == 0; }
};

template <class V, int Tap, int Stages>
class StageChains {
public:
    using L = Layout<Stages>;
    static constexpr int kVectors = L::kVectors;
    static constexpr int kOversampling = (Tap == 1 || Tap == 2 || Stages == 4) ? 4 : 2;
    static constexpr float kStep = 4.0f / kOversampling;
    static constexpr float kLater = Tap == 3 ? 1.0f : 0.65f;
    static constexpr int kDelay = Stages - 1; // steps from a sample entering to it leaving

    static void run(MultiFilter::Element& e, const float (&step)[4][2], float* left, float* right, int32_t frames)
    {
        StageChains c(e, step);
        float* io[2] = {left, right};
        const int32_t steps = frames + kDelay;
        int32_t t = 0;
        for (; t < kDelay; ++t)
            c.template advance<true>(io, t, frames);
        for (; t < frames; ++t)
            c.template advance<false>(io, t, frames);
        for (; t < steps; ++t)
            c.template advance<true>(io, t, frames);
        c.store(e);
    }

private:
    V low_[kVectors], band_[kVectors], high_[kVectors], notch_[kVectors], out_[kVectors];
    V g_[kVectors], k_[kVectors], f_[kVectors], sat_[kVectors];
    V dg_[kVectors], dk_[kVectors], df_[kVectors], dsat_[kVectors];
    V resScale_[kVectors], resOffset_[kVectors];
    // Vector 0: |x| in first-stage lanes (0 elsewhere) and the band limits.
    V firstAbs_, lower_, upper_;

    StageChains(const MultiFilter::Element& e, const float (&step)[4][2])
    {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        for (int j = 0; j < kVectors; ++j) {
            float lanes[14][4];
            for (int lane = 0; lane < 4; ++lane) {
                const int s = L::stage(j, lane);
                const int ch = L::channel(lane);
                const bool used = ch < 2;
                const int from = used ? ch : 0;
                lanes[0][lane] = used ? e.state[s][kLow][ch] : 0.0f;
                lanes[1][lane] = used ? e.state[s][kBand][ch] : 0.0f;
                lanes[2][lane] = used ? e.state[s][kHigh][ch] : 0.0f;
                lanes[3][lane] = used ? e.state[s][kNotch][ch] : 0.0f;
                for (int q = 0; q < 4; ++q) {
                    lanes[4 + q][lane] = e.coefficient[q][from];
                    lanes[8 + q][lane] = used ? step[q][ch] : 0.0f;
                }
                lanes[12][lane] = s ? kLater : 1.0f;
                lanes[13][lane] = s ? 1.0f - kLater : 0.0f;
            }
            low_[j] = V::load(lanes[0]);
            band_[j] = V::load(lanes[1]);
            high_[j] = V::load(lanes[2]);
            notch_[j] = V::load(lanes[3]);
            out_[j] = V::splat(0.0f);
            g_[j] = V::load(lanes[4]);
            k_[j] = V::load(lanes[5]);
            f_[j] = V::load(lanes[6]);
            sat_[j] = V::load(lanes[7]);
            dg_[j] = V::load(lanes[8]);
            dk_[j] = V::load(lanes[9]);
            df_[j] = V::load(lanes[10]);
            dsat_[j] = V::load(lanes[11]);
            resScale_[j] = V::load(lanes[12]);
            resOffset_[j] = V::load(lanes[13]);
        }
        float lower[4], upper[4];
        uint32_t abs[4];
        for (int lane = 0; lane < 4; ++lane) {
            const bool first = L::stage(0, lane) == 0;
            lower[lane] = first ? -1.0f : -kInf;
            upper[lane] = first ? 1.0f : kInf;
            abs[lane] = first ? 0x7FFFFFFFu : 0u;
        }
        lower_ = V::load(lower);
        upper_ = V::load(upper);
        firstAbs_ = V::loadBits(abs);
    }

    void store(MultiFilter::Element& e) const
    {
        for (int j = 0; j < kVectors; ++j) {
            float lanes[8][4];
            low_[j].store(lanes[0]);
            band_[j].store(lanes[1]);
            high_[j].store(lanes[2]);
            notch_[j].store(lanes[3]);
            g_[j].store(lanes[4]);
            k_[j].store(lanes[5]);
            f_[j].store(lanes[6]);
            sat_[j].store(lanes[7]);
            for (int lane = 0; lane < 4; ++lane) {
                const int s = L::stage(j, lane);
                const int ch = L::channel(lane);
                if (ch >= 2)
                    continue;
                e.state[s][kLow][ch] = lanes[0][lane];
                e.state[s][kBand][ch] = lanes[1][lane];
                e.state[s][kHigh][ch] = lanes[2][lane];
                e.state[s][kNotch][ch] = lanes[3][lane];
                if (s == 0)
                    for (int q = 0; q < 4; ++q)
                        e.coefficient[q][ch] = lanes[4 + q][lane];
            }
        }
    }

    // The first stages take the new samples, every later stage what the stage before it gave
    // in the last step; likewise the magnitudes of the notch values (0 for the first stages).
    void feed(float* const (&io)[2], int32_t i, bool inRange, V (&x)[kVectors], V (&notchIn)[kVectors]) const
    {
        const V samples = V::pair(inRange ? io[0][i] : 0.0f, inRange ? io[1][i] : 0.0f);
        if constexpr (Stages == 1) {
            x[0] = samples;
            notchIn[0] = V::splat(0.0f);
        } else {
            const V absAll = V::splatBits(0x7FFFFFFFu);
            const V notch0 = notch_[0] & absAll;
            x[0] = V::lowHalves(samples, out_[0]);
            notchIn[0] = V::lowHalves(V::splat(0.0f), notch0);
            if constexpr (Stages == 4) {
                x[1] = V::highThenLow(out_[0], out_[1]);
                notchIn[1] = V::highThenLow(notch0, notch_[1] & absAll);
            }
        }
    }

    void emit(float* const (&io)[2], int32_t i) const
    {
        constexpr int kLast = kVectors - 1;
        constexpr int kLane = Stages == 1 ? 0 : 2;
        io[0][i] = out_[kLast].template lane<kLane>();
        io[1][i] = out_[kLast].template lane<kLane + 1>();
    }

    // All ones in the lanes of vector J that have a sample at step t.
    template <int J>
    static V activeLanes(int32_t t, int32_t frames)
    {
        uint32_t m[4];
        for (int lane = 0; lane < 4; ++lane) {
            const int32_t i = t - L::stage(J, lane);
            m[lane] = i >= 0 && i < frames ? 0xFFFFFFFFu : 0u;
        }
        return V::loadBits(m);
    }

    // One step: every lane runs its stage once on its sample. In the steps that fill and drain
    // the chains (Masked), lanes without a sample keep their state and coefficients.
    template <bool Masked>
    ORVAN_ALWAYS_INLINE void advance(float* const (&io)[2], int32_t t, int32_t frames)
    {
        V x[kVectors], notchIn[kVectors];
        feed(io, t, t < frames, x, notchIn);
        runVector<0, Masked>(x[0], notchIn[0], t, frames);
        if constexpr (kVectors == 2)
            runVector<1, Masked>(x[1], notchIn[1], t, frames);
        const int32_t done = t - kDelay;
        if (!Masked || (done >= 0 && done < frames))
            emit(io, done);
    }

    template <int J, bool Masked>
    ORVAN_ALWAYS_INLINE void runVector(V in, V notchIn, int32_t t, int32_t frames)
    {
        constexpr bool kFirst = L::holdsFirst(J);
        const V mg = V::splat(kStep) * g_[J];
        const V dry = V::splat(1.0f) - sat_[J];
        // The later stages' saturation follows the previous stage's notch, fixed for the
        // sample; the first stage's follows its own band (added below as sat |band|).
        const V base = dry + sat_[J] * notchIn;
        const V damping = V::splat(3.0f) * V::min(f_[J], k_[J] * resScale_[J] + resOffset_[J]);
        V low = low_[J], band = band_[J], high = high_[J], damp = V::splat(0.0f);
#pragma GCC unroll 4
        for (int r = 0; r < kOversampling; ++r) {
            damp = damping * band;
            high = in - (damp + low);
            band = band + mg * high;
            if constexpr (kFirst) {
                band = V::min(upper_, V::max(lower_, band));
                low = low + mg * band * (base + sat_[J] * (band & firstAbs_));
            } else {
                low = low + mg * band * base;
            }
        }
        const V notch = in - damp;
        const V out = Tap == 0 ? low : Tap == 1 ? high : Tap == 2 ? band : notch;
        if constexpr (Masked) {
            const V a = activeLanes<J>(t, frames);
            low_[J] = V::select(a, low, low_[J]);
            band_[J] = V::select(a, band, band_[J]);
            high_[J] = V::select(a, high, high_[J]);
            notch_[J] = V::select(a, notch, notch_[J]);
            out_[J] = V::select(a, out, out_[J]);
            g_[J] = g_[J] + (dg_[J] & a);
            k_[J] = k_[J] + (dk_[J] & a);
            f_[J] = f_[J] + (df_[J] & a);
            sat_[J] = sat_[J] + (dsat_[J] & a);
        } else {
            low_[J] = low;
            band_[J] = band;
            high_[J] = high;
            notch_[J] = notch;
            out_[J] = out;
            g_[J] = g_[J] + dg_[J];
            k_[J] = k_[J] + dk_[J];
            f_[J] = f_[J] + df_[J];
            sat_[J] = sat_[J] + dsat_[J];
        }
    }
};

template <class V, int... Modes>
constexpr auto makeKernels(std::integer_sequence<int, Modes...>)
{
    return std::array<MultiFilterKernel, sizeof...(Modes)>{
        &StageChains<V, Modes / 3, Modes % 3 == 0 ? 1 : Modes % 3 == 1 ? 2 : 4>::run...};
}

template <class V>
MultiFilterKernel kernelOf(int32_t mode)
{
    static constexpr auto kKernels = makeKernels<V>(std::make_integer_sequence<int, MultiFilter::kModes>{});
    return kKernels[std::clamp<int32_t>(mode, 0, MultiFilter::kModes - 1)];
}

} // namespace

#endif

MultiFilterKernel sse2MultiFilterKernel([[maybe_unused]] int32_t mode)
{
#if ORVAN_HAVE_SSE2_LANES
    return kernelOf<Sse2Lanes>(mode);
#else
    return nullptr;
#endif
}

MultiFilterKernel multiFilterKernel(int32_t mode)
{
#if ORVAN_HAVE_SSE2_LANES
    return sse2MultiFilterKernel(mode);
#else
    return portableMultiFilterKernel(mode);
#endif
}

} // namespace orvan
