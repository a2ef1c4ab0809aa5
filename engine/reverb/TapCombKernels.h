#pragma once

// The tapped combs' bank kernel, written once over a lane type V: Sse2Lanes runs four combs side
// by side, Avx2Lanes (in TapCombLanesAvx2.cpp, only where the CPU has AVX2) eight.
//
// A comb's update s = pass (h + gain r) + damping s is one chain per comb and sample, so a comb
// alone runs at the chain's latency. W combs share one vector instead: each comb's own terms
// pass (h + gain r) are formed W samples at a time along its delay memory, a W x W transpose
// turns them into one vector per sample across the combs, the chains run side by side, and a
// second transpose returns the outputs -(s feedback) to each comb's memory. A chunk never
// crosses a comb's wrap or a tap's wrap, so its cells and ring samples lie in a row; within a
// chunk every cell is read before it is written, as in the one-comb loop. Each comb adds into
// its accumulator in the bank's order. Every value sees the scalar operations in the scalar
// order, with no fused multiply-add, so every lane width gives the bits of TapComb::process.
//
// The kernel lives in an unnamed namespace: each source that includes this header gets its own
// copy, compiled for its own instruction set.

#include "engine/core/Lanes.h"

#include <cstdint>

namespace orvan::comb {

// One comb of a group for one block: its delay memory, its ring and tap, the accumulator it adds
// into, its coefficients and its damping state. A silent lane (sum null) reads and writes zeros
// in its own memory and ring.
struct CombLane {
    float* buffer = nullptr;
    int32_t length = 0;
    int32_t position = 0;
    const float* ring = nullptr;
    int32_t ringLength = 0;
    int32_t tap = 0;
    float* sum = nullptr;
    float pass = 0.0f, gain = 0.0f, damping = 0.0f, feedback = 0.0f, state = 0.0f;
};

namespace {

// Combs per group: the lanes of V.
template <class V>
constexpr int32_t kWidth = 4;

#if ORVAN_HAVE_SSE2_LANES
inline Sse2Lanes reversed(Sse2Lanes v) { return {_mm_shuffle_ps(v.v, v.v, _MM_SHUFFLE(0, 1, 2, 3))}; }
inline Sse2Lanes negated(Sse2Lanes v) { return {_mm_xor_ps(v.v, _mm_set1_ps(-0.0f))}; }
inline void transpose(Sse2Lanes* r) { Sse2Lanes::transpose(r[0], r[1], r[2], r[3]); }
#endif

#if ORVAN_HAVE_AVX2_LANES
inline Avx2Lanes reversed(Avx2Lanes v) { return {_mm256_permutevar8x32_ps(v.v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0))}; }
inline Avx2Lanes negated(Avx2Lanes v) { return {_mm256_xor_ps(v.v, _mm256_set1_ps(-0.0f))}; }
inline void transpose(Avx2Lanes* r)
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0].v, r[1].v), t1 = _mm256_unpackhi_ps(r[0].v, r[1].v);
    const __m256 t2 = _mm256_unpacklo_ps(r[2].v, r[3].v), t3 = _mm256_unpackhi_ps(r[2].v, r[3].v);
    const __m256 t4 = _mm256_unpacklo_ps(r[4].v, r[5].v), t5 = _mm256_unpackhi_ps(r[4].v, r[5].v);
    const __m256 t6 = _mm256_unpacklo_ps(r[6].v, r[7].v), t7 = _mm256_unpackhi_ps(r[6].v, r[7].v);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0].v = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1].v = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2].v = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3].v = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4].v = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5].v = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6].v = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7].v = _mm256_permute2f128_ps(u3, u7, 0x31);
}
template <>
constexpr int32_t kWidth<Avx2Lanes> = 8;
#endif

// No library template here: an AVX2 copy of one could stand in for the baseline's.
inline int32_t least(int32_t a, int32_t b) { return a < b ? a : b; }

// A silent lane's memory, ring and accumulator: this many zeros.
constexpr int32_t kSilentRun = 256;
constexpr float kStateFloor = 1e-34f;

// Runs kWidth<V> lanes over frames.
template <class V>
void runGroup(CombLane* lanes, int32_t frames)
{
    constexpr int32_t W = kWidth<V>;
    alignas(32) float silent[kSilentRun] = {};
    alignas(32) float damping[W], feedback[W], state[W];
    V passes[W], gains[W];
    for (int32_t c = 0; c < W; ++c) {
        CombLane& lane = lanes[c];
        if (!lane.sum) {
            lane = CombLane{};
            lane.buffer = silent;
            lane.length = kSilentRun;
            lane.ring = silent;
            lane.ringLength = kSilentRun;
            lane.tap = kSilentRun - 1;
        }
        damping[c] = lane.damping;
        feedback[c] = lane.feedback;
        state[c] = lane.state;
        passes[c] = V::splat(lane.pass);
        gains[c] = V::splat(lane.gain);
    }
    const V dampings = V::load(damping), feedbacks = V::load(feedback);

    for (int32_t done = 0; done < frames;) {
        float* cell[W];
        float* acc[W];
        const float* in[W];
        int32_t run = frames - done;
        for (int32_t c = 0; c < W; ++c) {
            const CombLane& lane = lanes[c];
            run = least(run, least(lane.length - lane.position, lane.tap + 1));
            cell[c] = lane.buffer + lane.position;
            acc[c] = lane.sum ? lane.sum + done : cell[c];
            in[c] = lane.ring + lane.tap;
        }

        V s = V::load(state);
        int32_t k = 0;
        for (; k + W <= run; k += W) {
            V u[W];
#pragma GCC unroll 8
            for (int32_t c = 0; c < W; ++c) {
                const V h = V::load(cell[c] + k);
                (V::load(acc[c] + k) + h).store(acc[c] + k);
                u[c] = passes[c] * (h + gains[c] * reversed(V::load(in[c] - k - (W - 1))));
            }
            transpose(u);
            V out[W];
#pragma GCC unroll 8
            for (int32_t j = 0; j < W; ++j) {
                s = u[j] + dampings * s;
                out[j] = negated(s * feedbacks);
            }
            transpose(out);
#pragma GCC unroll 8
            for (int32_t c = 0; c < W; ++c)
                out[c].store(cell[c] + k);
        }
        s.store(state);
        for (int32_t c = 0; c < W; ++c) {
            const CombLane& lane = lanes[c];
            float v = state[c];
            for (int32_t j = k; j < run; ++j) {
                const float h = cell[c][j];
                acc[c][j] += h;
                v = lane.pass * (h + lane.gain * in[c][-j]) + lane.damping * v;
                cell[c][j] = -(v * lane.feedback);
            }
            state[c] = v;
        }

        for (int32_t c = 0; c < W; ++c) {
            CombLane& lane = lanes[c];
            lane.position += run;
            if (lane.position >= lane.length)
                lane.position = 0;
            lane.tap -= run;
            if (lane.tap < 0)
                lane.tap = lane.ringLength - 1;
        }
        done += run;
    }
    for (int32_t c = 0; c < W; ++c)
        lanes[c].state = state[c] < kStateFloor && state[c] > -kStateFloor ? 0.0f : state[c]; // |s| < floor
}

} // namespace

#if ORVAN_HAVE_AVX2_DISPATCH
// runGroup over Avx2Lanes, built for AVX2; only where avx2LanesEnabled().
void runGroupAvx2(CombLane* lanes, int32_t frames);
#endif

} // namespace orvan::comb
