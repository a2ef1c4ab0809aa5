#include "engine/filters/MultiFilterKernels.h"

#include "engine/filters/Sse2Lanes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace orvan {

#if ORVAN_HAVE_SSE2_LANES
namespace {

enum Value { kLow, kNotch, kHigh, kBand };

// Where each (stage, channel) chain sits. Four stages: one vector per channel, a lane per
// stage. Two stages: {left 1, left 2, right 1, right 2}. One stage: {left, right, -, -}.
// Every chain runs in its own lane; stage s works on the sample that stage s - 1 finished in
// the step before, so all chains of a sample overlap instead of waiting for each other.
template <int Stages>
struct Layout {
    static constexpr int kVectors = Stages == 4 ? 2 : 1;
    static constexpr int stage(int lane) { return Stages == 4 ? lane : Stages == 2 ? lane & 1 : 0; }
    // 2 and 3 are the unused lanes of the one-stage layout.
    static constexpr int channel(int vector, int lane) { return Stages == 4 ? vector : Stages == 2 ? lane >> 1 : lane; }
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
    // Per lane: |x| in first-stage lanes (0 elsewhere), band limits, resonance scale and offset.
    V firstAbs_, lower_, upper_, resScale_, resOffset_;

    StageChains(const MultiFilter::Element& e, const float (&step)[4][2])
    {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        float lanes[12][4];
        for (int j = 0; j < kVectors; ++j) {
            for (int lane = 0; lane < 4; ++lane) {
                const int s = L::stage(lane);
                const int ch = L::channel(j, lane);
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
            }
            auto vec = [&](int row) { return V::of(lanes[row][0], lanes[row][1], lanes[row][2], lanes[row][3]); };
            low_[j] = vec(0);
            band_[j] = vec(1);
            high_[j] = vec(2);
            notch_[j] = vec(3);
            out_[j] = V::splat(0.0f);
            g_[j] = vec(4);
            k_[j] = vec(5);
            f_[j] = vec(6);
            sat_[j] = vec(7);
            dg_[j] = vec(8);
            dk_[j] = vec(9);
            df_[j] = vec(10);
            dsat_[j] = vec(11);
        }
        auto perStage = [](float first, float later) {
            return V::of(first, L::stage(1) ? later : first, L::stage(2) ? later : first, L::stage(3) ? later : first);
        };
        constexpr uint32_t kAbs = 0x7FFFFFFFu;
        firstAbs_ = V::bits(kAbs, L::stage(1) ? 0u : kAbs, L::stage(2) ? 0u : kAbs, L::stage(3) ? 0u : kAbs);
        lower_ = perStage(-1.0f, -kInf);
        upper_ = perStage(1.0f, kInf);
        resScale_ = perStage(1.0f, kLater);
        resOffset_ = perStage(0.0f, 1.0f - kLater);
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
                const int s = L::stage(lane);
                const int ch = L::channel(j, lane);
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

    // Lane 0 of each chain takes the new sample, every later stage what the stage before it
    // gave in the last step; likewise the magnitudes of the notch values.
    void feed(float* const (&io)[2], int32_t i, bool inRange, V (&x)[kVectors], V (&notchIn)[kVectors]) const
    {
        const V absAll = V::bits(0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu);
        const V x0 = V::first(inRange ? io[0][i] : 0.0f);
        const V x1 = V::first(inRange ? io[1][i] : 0.0f);
        const V zero = V::splat(0.0f);
        if constexpr (Stages == 4) {
            x[0] = V::shiftUp(out_[0], x0);
            x[1] = V::shiftUp(out_[1], x1);
            notchIn[0] = V::shiftUp(notch_[0] & absAll, zero);
            notchIn[1] = V::shiftUp(notch_[1] & absAll, zero);
        } else if constexpr (Stages == 2) {
            x[0] = V::interleaveLow(V::interleaveLow(x0, x1), V::evenLanes(out_[0]));
            notchIn[0] = V::interleaveLow(zero, V::evenLanes(notch_[0] & absAll));
        } else {
            x[0] = V::interleaveLow(x0, x1);
            notchIn[0] = zero;
        }
    }

    void emit(float* const (&io)[2], int32_t i) const
    {
        if constexpr (Stages == 4) {
            io[0][i] = out_[0].template lane<3>();
            io[1][i] = out_[1].template lane<3>();
        } else if constexpr (Stages == 2) {
            io[0][i] = out_[0].template lane<1>();
            io[1][i] = out_[0].template lane<3>();
        } else {
            io[0][i] = out_[0].template lane<0>();
            io[1][i] = out_[0].template lane<1>();
        }
    }

    // All ones in the lanes that have a sample at step t.
    static V activeLanes(int32_t t, int32_t frames)
    {
        uint32_t m[4];
        for (int lane = 0; lane < 4; ++lane) {
            const int32_t i = t - L::stage(lane);
            m[lane] = i >= 0 && i < frames ? 0xFFFFFFFFu : 0u;
        }
        return V::bits(m[0], m[1], m[2], m[3]);
    }

    // One step: every lane runs its stage once on its sample. In the steps that fill and drain
    // the chains (Masked), lanes without a sample keep their state and coefficients.
    template <bool Masked>
    [[gnu::always_inline]] inline void advance(float* const (&io)[2], int32_t t, int32_t frames)
    {
        V x[kVectors], notchIn[kVectors];
        feed(io, t, t < frames, x, notchIn);
        const V three = V::splat(3.0f), one = V::splat(1.0f), stepFactor = V::splat(kStep);
#pragma GCC unroll 2
        for (int j = 0; j < kVectors; ++j) {
            const V mg = stepFactor * g_[j];
            const V dry = one - sat_[j];
            // The later stages' saturation follows the previous stage's notch, fixed for the
            // sample; the first stage's follows its own band (added below as sat |band|).
            const V base = dry + sat_[j] * notchIn[j];
            const V damping = three * V::min(f_[j], k_[j] * resScale_ + resOffset_);
            V low = low_[j], band = band_[j], high = high_[j], damp = V::splat(0.0f);
            const V in = x[j];
#pragma GCC unroll 4
            for (int r = 0; r < kOversampling; ++r) {
                damp = damping * band;
                high = in - (damp + low);
                band = V::min(upper_, V::max(lower_, band + mg * high));
                low = low + mg * band * (base + sat_[j] * (band & firstAbs_));
            }
            const V notch = in - damp;
            const V out = Tap == 0 ? low : Tap == 1 ? high : Tap == 2 ? band : notch;
            if constexpr (Masked) {
                const V a = activeLanes(t, frames);
                low_[j] = V::select(a, low, low_[j]);
                band_[j] = V::select(a, band, band_[j]);
                high_[j] = V::select(a, high, high_[j]);
                notch_[j] = V::select(a, notch, notch_[j]);
                out_[j] = V::select(a, out, out_[j]);
                g_[j] = g_[j] + (dg_[j] & a);
                k_[j] = k_[j] + (dk_[j] & a);
                f_[j] = f_[j] + (df_[j] & a);
                sat_[j] = sat_[j] + (dsat_[j] & a);
            } else {
                low_[j] = low;
                band_[j] = band;
                high_[j] = high;
                notch_[j] = notch;
                out_[j] = out;
                g_[j] = g_[j] + dg_[j];
                k_[j] = k_[j] + dk_[j];
                f_[j] = f_[j] + df_[j];
                sat_[j] = sat_[j] + dsat_[j];
            }
        }
        const int32_t done = t - kDelay;
        if (!Masked || (done >= 0 && done < frames))
            emit(io, done);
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
