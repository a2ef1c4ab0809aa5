#pragma once

// The state-variable filter's per-sample kernels, written once over a lane type V: float runs
// one channel of one voice, Sse2Lanes four voices of one channel, and the eight-lane types
// (Sse2Pair on SSE2, Avx2Lanes where the CPU has AVX2) eight voices of one channel. Every lane
// performs the scalar operations in the scalar order, with no reassociation and no fused
// multiply-add, so all forms give the same bits: the plain path, the four-lane path and both
// eight-lane paths are interchangeable, and the tests compare them bit for bit.
//
// A sample's update is one chain of dependent operations, so a voice group costs the chain's
// latency per sample whatever the lane width; the wide form pays because it runs more voices
// per chain (Avx2Lanes) or more chains at once (Sse2Pair's two halves, and the two channels,
// whose independent blocks the processor overlaps).
//
// The kernels live in an unnamed namespace: each source that includes this header gets its own
// copies, compiled for its own instruction set, so the AVX2 source never lends an AVX2 copy of
// a shared function to the SSE2 baseline.

#include "engine/core/LaneHalves.h"
#include "engine/core/Lanes.h"
#include "engine/filters/VoiceFilterValues.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace orvan::svf {

namespace {

inline float absOf(float v) { return std::fabs(v); }
template <class V>
V constant(float x);
template <>
inline float constant<float>(float x) { return x; }

#if ORVAN_HAVE_SSE2_LANES
inline Sse2Lanes absOf(Sse2Lanes v) { return Sse2Lanes::abs(v); }
template <>
inline Sse2Lanes constant<Sse2Lanes>(float x) { return Sse2Lanes::splat(x); }
inline Sse2Pair absOf(Sse2Pair v) { return Sse2Pair::abs(v); }
template <>
inline Sse2Pair constant<Sse2Pair>(float x) { return Sse2Pair::splat(x); }
#endif
#if ORVAN_HAVE_AVX2_LANES
inline Avx2Lanes absOf(Avx2Lanes v) { return Avx2Lanes::abs(v); }
template <>
inline Avx2Lanes constant<Avx2Lanes>(float x) { return Avx2Lanes::splat(x); }
#endif
template <class V>
struct Coefficients {
    V damping, o, w;
};

// g s times the saturating factor w + o |v|. Without saturation (o = 0) the factor is exactly
// 1, and the product is left out.
template <bool Saturating, class V>
ORVAN_ALWAYS_INLINE inline V driven(V gs, V v, const Coefficients<V>& t)
{
    if constexpr (Saturating)
        return gs * (t.w + t.o * absOf(v));
    else
        return gs;
}

// Two-pole stage: s[lo] low, s[hi] high, s[bp] band with inverted sign. Both stages saturate
// on the first stage's band s[2], read after its update.
template <bool Saturating, class V>
ORVAN_ALWAYS_INLINE inline void twoPole(V* s, int lo, int hi, int bp, V x, V g, V damping, const Coefficients<V>& t)
{
    const V guard = constant<V>(kDenormalGuard);
    s[bp] = s[bp] - g * s[hi] + guard;
    s[lo] = s[lo] - driven<Saturating>(g * s[bp], s[2], t) + guard;
    s[hi] = damping * s[bp] + x - s[lo];
}

template <int Structure, int Tap, bool Saturating, class V>
ORVAN_ALWAYS_INLINE inline V sample(V* s, V g, V x, const Coefficients<V>& t)
{
    const V guard = constant<V>(kDenormalGuard);
    V y;
    if constexpr (Structure == 0) {
        const V d = x - s[0];
        s[0] = s[0] + driven<Saturating>(g * d, d, t) + guard;
        const V e = d - s[4];
        s[4] = s[4] + driven<Saturating>(g * e, e, t) + guard;
        s[1] = x - s[0];
        s[2] = constant<V>(2.0f) * s[4];
        s[3] = x - constant<V>(2.0f) * s[4];
        y = s[Tap];
    } else {
        twoPole<Saturating>(s, 0, 1, 2, x, g, t.damping, t);
        s[3] = x - s[2];
        y = s[Tap];
        if constexpr (Structure == 2) {
            const V stageInput = Tap == 3 ? s[2] : s[Tap];
            twoPole<Saturating>(s, 4, 5, 6, stageInput, g, constant<V>(1.05f), t);
            s[7] = x - s[6];
            y = s[4 + Tap];
        }
    }
    return y;
}

// States a structure reads or writes; the others stay untouched.
constexpr int statesOf(int structure) { return structure == 0 ? 5 : structure == 1 ? 4 : 8; }

} // namespace

constexpr int kModes = 12;
constexpr int kWideLanes = 8;

// Up to eight voices, one per lane, both channels. Lanes beyond count read lane 0's bus and
// are never stored.
struct WideBatch {
    float* bus[kWideLanes][2];
    int32_t count;
    alignas(32) float s[2][8][kWideLanes]; // channel, state, voice
    alignas(32) float g[2][kWideLanes];
    alignas(32) float gStep[2][kWideLanes];
    alignas(32) float damping[kWideLanes], o[kWideLanes], w[kWideLanes];
};

#if ORVAN_HAVE_SSE2_LANES
namespace {

// Eight voices over an eight-lane type W, both channels, in blocks of four samples of one
// channel: written out without loops over samples, so that the states stay in registers.
// Only intrinsics and W's own operations, so that the AVX2 copy shares no function with the
// baseline. Full: all eight lanes hold voices, so every lane is stored without a test.
template <class W, int Structure, int Tap, bool Saturating, bool Full>
struct WideRun {
    static constexpr int kStates = statesOf(Structure);
    WideBatch& b;
    W s[2][8]; // channel, state
    W g[2];
    W gStep[2];
    Coefficients<W> t;

    ORVAN_ALWAYS_INLINE explicit WideRun(WideBatch& batch)
        : b(batch), g{W::load(b.g[0]), W::load(b.g[1])}, gStep{W::load(b.gStep[0]), W::load(b.gStep[1])},
          t{W::load(b.damping), W::load(b.o), W::load(b.w)}
    {
#pragma GCC unroll 8
        for (int j = 0; j < kStates; ++j) {
            s[0][j] = W::load(b.s[0][j]);
            s[1][j] = W::load(b.s[1][j]);
        }
    }

    ORVAN_ALWAYS_INLINE void finish()
    {
#pragma GCC unroll 8
        for (int j = 0; j < kStates; ++j) {
            s[0][j].store(b.s[0][j]);
            s[1][j].store(b.s[1][j]);
        }
    }

    int32_t count() const { return Full ? kWideLanes : b.count; }

    // Four samples of channel c's eight voices, turned so that vector q holds sample i + q:
    // their states stay in registers while the other channel's wait.
    ORVAN_ALWAYS_INLINE void block(int c, int32_t i)
    {
        W x[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q)
            x[q] = loadHalves<W>(b.bus[q][c] + i, b.bus[4 + q][c] + i);
        transposeHalves(x[0], x[1], x[2], x[3]);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            x[q] = sample<Structure, Tap, Saturating>(s[c], g[c], x[q], t);
            g[c] = g[c] + gStep[c];
        }
        transposeHalves(x[0], x[1], x[2], x[3]);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            if (Full || q < count())
                storeLow(x[q], b.bus[q][c] + i);
            if (Full || 4 + q < count())
                storeHigh(x[q], b.bus[4 + q][c] + i);
        }
    }

    // One sample of both channels, for the frames after the last block of four.
    ORVAN_ALWAYS_INLINE void single(int32_t i)
    {
        alignas(32) float x[2][kWideLanes];
        for (int k = 0; k < kWideLanes; ++k) {
            x[0][k] = b.bus[k][0][i];
            x[1][k] = b.bus[k][1][i];
        }
        W l = W::load(x[0]), r = W::load(x[1]);
        l = sample<Structure, Tap, Saturating>(s[0], g[0], l, t);
        r = sample<Structure, Tap, Saturating>(s[1], g[1], r, t);
        g[0] = g[0] + gStep[0];
        g[1] = g[1] + gStep[1];
        l.store(x[0]);
        r.store(x[1]);
        for (int k = 0; k < count(); ++k) {
            b.bus[k][0][i] = x[0][k];
            b.bus[k][1][i] = x[1][k];
        }
    }
};

template <class W, int Structure, int Tap, bool Saturating, bool Full>
void runWide(WideBatch& b, int32_t frames)
{
    WideRun<W, Structure, Tap, Saturating, Full> run(b);
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        run.block(0, i);
        run.block(1, i);
    }
    for (; i < frames; ++i)
        run.single(i);
    run.finish();
}

// Two batches, a full and b of any count: four independent chains (two batches, two channels)
// in flight instead of two, so that each block's latency hides behind three others.
template <class W, int Structure, int Tap, bool Saturating, bool FullB>
void runWidePair(WideBatch& a, WideBatch& b, int32_t frames)
{
    WideRun<W, Structure, Tap, Saturating, true> runA(a);
    WideRun<W, Structure, Tap, Saturating, FullB> runB(b);
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        runA.block(0, i);
        runB.block(0, i);
        runA.block(1, i);
        runB.block(1, i);
    }
    for (; i < frames; ++i) {
        runA.single(i);
        runB.single(i);
    }
    runA.finish();
    runB.finish();
}

template <class W, bool Saturating, bool Full, int... Modes>
void runWideMode(int32_t mode, WideBatch& b, int32_t frames, std::integer_sequence<int, Modes...>)
{
    ((mode == Modes ? (runWide<W, Modes % 3, Modes / 3, Saturating, Full>(b, frames), 0) : 0), ...);
}

template <class W, bool Saturating, bool FullB, int... Modes>
void runWidePairMode(int32_t mode, WideBatch& a, WideBatch& b, int32_t frames, std::integer_sequence<int, Modes...>)
{
    ((mode == Modes ? (runWidePair<W, Modes % 3, Modes / 3, Saturating, FullB>(a, b, frames), 0) : 0), ...);
}

// The batch filtered in mode 0..11 over W.
template <class W>
void runWideBatch(WideBatch& b, int32_t frames, int32_t mode, bool saturating)
{
    constexpr auto modes = std::make_integer_sequence<int, kModes>{};
    const bool full = b.count == kWideLanes;
    if (saturating)
        full ? runWideMode<W, true, true>(mode, b, frames, modes) : runWideMode<W, true, false>(mode, b, frames, modes);
    else
        full ? runWideMode<W, false, true>(mode, b, frames, modes) : runWideMode<W, false, false>(mode, b, frames, modes);
}

// A full batch a and a batch b filtered together in mode 0..11 over W.
template <class W>
void runWideBatchPair(WideBatch& a, WideBatch& b, int32_t frames, int32_t mode, bool saturating)
{
    constexpr auto modes = std::make_integer_sequence<int, kModes>{};
    const bool full = b.count == kWideLanes;
    if (saturating)
        full ? runWidePairMode<W, true, true>(mode, a, b, frames, modes)
             : runWidePairMode<W, true, false>(mode, a, b, frames, modes);
    else
        full ? runWidePairMode<W, false, true>(mode, a, b, frames, modes)
             : runWidePairMode<W, false, false>(mode, a, b, frames, modes);
}

} // namespace

// runWideBatch and runWideBatchPair over Avx2Lanes, built for AVX2; only where avx2LanesEnabled().
void runWideBatchAvx2(WideBatch& b, int32_t frames, int32_t mode, bool saturating);
void runWideBatchPairAvx2(WideBatch& a, WideBatch& b, int32_t frames, int32_t mode, bool saturating);
#endif

} // namespace orvan::svf
