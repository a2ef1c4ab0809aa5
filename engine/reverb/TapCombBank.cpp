#include "engine/reverb/TapComb.h"

#include "engine/core/Lanes.h"

#include <algorithm>
#include <cmath>

namespace orvan {

// The comb's update s = pass (h + gain r) + damping s is one chain per comb and sample, so a
// comb alone runs at the chain's latency. Four combs share one vector instead: each comb's own
// terms pass (h + gain r) are formed four samples at a time along its delay memory, a 4 x 4
// transpose turns them into one vector per sample across the combs, the chains run side by
// side, and a second transpose returns the outputs -(s feedback) to each comb's memory. A chunk
// never crosses a comb's wrap or a tap's wrap, so its cells and ring samples lie in a row;
// within a chunk every cell is read before it is written, as in the one-comb loop. Each value
// sees the scalar operations in the scalar order, so the bits are those of process().

namespace {
constexpr float kStateFloor = 1e-34f;
// A silent lane reads and writes zeros in a scratch row of this many samples.
constexpr int32_t kSilentRun = 256;

#if ORVAN_HAVE_SSE2_LANES
inline __m128 reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
inline __m128 negated(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }
#endif
} // namespace

void TapComb::processBank(TapComb* combs, float* const* accumulators, int32_t count, int32_t frames)
{
    if (frames <= 0)
        return;
    for (int32_t first = 0; first < count; first += 4) {
        const int32_t lanes = std::min(4, count - first);
        TapComb* group[4] = {};
        float* sums[4] = {};
        bool lanesFit = true;
        for (int32_t c = 0; c < lanes; ++c) {
            group[c] = &combs[first + c];
            sums[c] = accumulators[first + c];
            lanesFit = group[c]->beginBlock() && group[c]->readsRing() && lanesFit;
        }
#if ORVAN_HAVE_SSE2_LANES
        if (lanesFit) {
            processFour(group, sums, frames);
            continue;
        }
#endif
        for (int32_t c = 0; c < lanes; ++c)
            group[c]->process(sums[c], frames);
    }
}

void TapComb::processFour(TapComb* const* combs, float* const* accumulators, int32_t frames)
{
#if ORVAN_HAVE_SSE2_LANES
    alignas(16) float silent[kSilentRun] = {};
    float* sum[4];
    float pass[4] = {}, gain[4] = {}, damping[4] = {}, feedback[4] = {}, state[4] = {};
    for (int32_t c = 0; c < 4; ++c) {
        TapComb* comb = combs[c];
        sum[c] = silent;
        if (!comb)
            continue;
        sum[c] = accumulators[c];
        pass[c] = comb->pass_;
        gain[c] = comb->tapGain_;
        damping[c] = comb->damping_;
        feedback[c] = comb->feedback_;
        state[c] = comb->state_;
    }
    const Sse2Lanes dampings = Sse2Lanes::set(damping[0], damping[1], damping[2], damping[3]);
    const Sse2Lanes feedbacks = Sse2Lanes::set(feedback[0], feedback[1], feedback[2], feedback[3]);
    Sse2Lanes passes[4], gains[4];
    for (int32_t c = 0; c < 4; ++c) {
        passes[c] = Sse2Lanes::splat(pass[c]);
        gains[c] = Sse2Lanes::splat(gain[c]);
    }

    int32_t done = 0;
    while (done < frames) {
        float* cell[4];
        const float* in[4];
        int32_t run = frames - done;
        for (int32_t c = 0; c < 4; ++c) {
            const TapComb* comb = combs[c];
            if (comb) {
                run = std::min({run, comb->length_ - comb->position_, comb->tap_ + 1});
                cell[c] = comb->buffer_ + comb->position_;
                in[c] = comb->ring_ + comb->tap_;
            } else {
                run = std::min(run, kSilentRun);
                cell[c] = silent;
                in[c] = silent + kSilentRun - 1;
            }
        }
        float* acc[4];
        for (int32_t c = 0; c < 4; ++c)
            acc[c] = combs[c] ? sum[c] + done : silent;

        Sse2Lanes s = Sse2Lanes::set(state[0], state[1], state[2], state[3]);
        int32_t k = 0;
        for (; k + 4 <= run; k += 4) {
            Sse2Lanes u[4];
#pragma GCC unroll 4
            for (int32_t c = 0; c < 4; ++c) {
                const Sse2Lanes h = Sse2Lanes::load(cell[c] + k);
                (Sse2Lanes::load(acc[c] + k) + h).store(acc[c] + k);
                const Sse2Lanes r{reversed(_mm_loadu_ps(in[c] - k - 3))};
                u[c] = passes[c] * (h + gains[c] * r);
            }
            Sse2Lanes::transpose(u[0], u[1], u[2], u[3]);
            Sse2Lanes out[4];
#pragma GCC unroll 4
            for (int32_t j = 0; j < 4; ++j) {
                s = u[j] + dampings * s;
                out[j] = Sse2Lanes{negated((s * feedbacks).v)};
            }
            Sse2Lanes::transpose(out[0], out[1], out[2], out[3]);
#pragma GCC unroll 4
            for (int32_t c = 0; c < 4; ++c)
                out[c].store(cell[c] + k);
        }
        s.store(state);
        for (int32_t c = 0; c < 4; ++c) {
            float v = state[c];
            for (int32_t j = k; j < run; ++j) {
                const float h = cell[c][j];
                acc[c][j] += h;
                v = pass[c] * (h + gain[c] * in[c][-j]) + damping[c] * v;
                cell[c][j] = -(v * feedback[c]);
            }
            state[c] = v;
        }

        for (int32_t c = 0; c < 4; ++c) {
            TapComb* comb = combs[c];
            if (!comb)
                continue;
            comb->position_ += run;
            if (comb->position_ >= comb->length_)
                comb->position_ = 0;
            comb->tap_ -= run;
            if (comb->tap_ < 0)
                comb->tap_ = comb->ringLength_ - 1;
        }
        done += run;
    }
    for (int32_t c = 0; c < 4; ++c)
        if (combs[c])
            combs[c]->state_ = std::fabs(state[c]) < kStateFloor ? 0.0f : state[c];
#else
    for (int32_t c = 0; c < 4; ++c)
        if (combs[c])
            combs[c]->process(accumulators[c], frames);
#endif
}

} // namespace orvan
