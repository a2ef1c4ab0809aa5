#pragma once

// The segment oscillator's kernels: one sub-voice at a time, or four sub-voices side by side in
// the lanes of Sse2Lanes, with the band-limited corrections of each boundary added by a lane
// type W: four taps at a time (Sse2Lanes), eight (Avx2Lanes, in the AVX2 source), or one
// (float, where there is no SSE2). Every value is computed with the scalar operations in the
// scalar order, so all forms give the same bits.
//
// Each sub-voice keeps its pending corrections in straight slot rows, (jump, kink) per slot:
// sample i reads the slot after the current one. The kernels leave consumed slots as they are;
// they are cleared all at once when the pending window moves back to the front. The four-lane
// run works in blocks of four samples: first the four phase steps and the boundaries they cross
// (a crossing adds to the slots of its own sample and those after it, never to an earlier
// one), then each lane's four slots in two loads, turned into per-sample vectors of jumps and
// kinks, then the four value updates. The phase steps and the value updates are two
// independent chains, interleaved block by block. (Reading the four slots in one 32-byte load
// on AVX2 takes fewer instructions but runs slower: the rows sit at 8-byte offsets, so the
// loads split cache lines and miss the forwarding of the corrections' stores.)
//
// The kernels live in an unnamed namespace: each source that includes this header gets its own
// copies, compiled for its own instruction set, so the AVX2 source never lends an AVX2 copy of
// a shared function to the SSE2 baseline.

#include "engine/core/LaneHalves.h"
#include "engine/core/Lanes.h"
#include "engine/oscillator/BlepRows.h"
#include "engine/oscillator/Waveform.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

namespace orvan::osc {

// What the kernels read of the oscillator: its waveform's segments and its DC table by morph.
struct SegmentShape {
    const WaveSegment* chain;
    const float* dc;
};

namespace {

constexpr int kLanes = 4;
constexpr int kWideLanes = 8;
static_assert(kBlepTaps % 8 == 0, "a correction is whole steps of every width");

inline float dcAt(const SegmentShape& shape, float morph) { return shape.dc[static_cast<int>(127.99f * morph)]; }

// Each slot's (jump, kink) pair += (jump w, kink w) with w = tap + f step, over the kBlepTaps
// taps.
template <class W>
void addCorrection(float* out, const float* tap, const float* step, float f, float jump, float kink);

template <>
ORVAN_ALWAYS_INLINE inline void addCorrection<float>(float* out, const float* tap, const float* step, float f,
                                                     float jump, float kink)
{
    for (int n = 0; n < kBlepTaps; ++n) {
        const float w = tap[n] + f * step[n];
        out[2 * n] += jump * w;
        out[2 * n + 1] += kink * w;
    }
}

#if ORVAN_HAVE_SSE2_LANES
template <>
ORVAN_ALWAYS_INLINE inline void addCorrection<Sse2Lanes>(float* out, const float* tap, const float* step, float f,
                                                         float jump, float kink)
{
    using V = Sse2Lanes;
    const V fv = V::splat(f), jv = V::splat(jump), kv = V::splat(kink);
    for (int n = 0; n < kBlepTaps; n += 4) {
        const V w = V::load(tap + n) + fv * V::load(step + n);
        const V j = jv * w, k = kv * w;
        (V::load(out + 2 * n) + V::interleaveLow(j, k)).store(out + 2 * n);
        (V::load(out + 2 * n + 4) + V::interleaveHigh(j, k)).store(out + 2 * n + 4);
    }
}
#endif

#if ORVAN_HAVE_AVX2_LANES
template <>
ORVAN_ALWAYS_INLINE inline void addCorrection<Avx2Lanes>(float* out, const float* tap, const float* step, float f,
                                                         float jump, float kink)
{
    const __m256 fv = _mm256_set1_ps(f), jv = _mm256_set1_ps(jump), kv = _mm256_set1_ps(kink);
    for (int n = 0; n < kBlepTaps; n += 8) {
        const __m256 w = _mm256_add_ps(_mm256_loadu_ps(tap + n), _mm256_mul_ps(fv, _mm256_loadu_ps(step + n)));
        const __m256 j = _mm256_mul_ps(jv, w), k = _mm256_mul_ps(kv, w);
        // Pairs of taps n, n+1 | n+4, n+5 and n+2, n+3 | n+6, n+7, put back in tap order.
        const __m256 low = _mm256_unpacklo_ps(j, k), high = _mm256_unpackhi_ps(j, k);
        float* o = out + 2 * n;
        _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_permute2f128_ps(low, high, 0x20)));
        _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_permute2f128_ps(low, high, 0x31)));
    }
}
#endif

// Fills the sub-voice's cache of its waveform's segments at its morph; nullptr where the chain
// has more segments than the cache holds.
template <class S>
ORVAN_ALWAYS_INLINE inline auto* fillSegments(const SegmentShape& shape, S& s)
{
    auto& c = s.segments;
    constexpr int capacity = static_cast<int>(std::extent_v<decltype(c.segment)>);
    const WaveSegment* chain = shape.chain;
    const float m = s.morph;
    int count = 0;
    while (count < capacity && !chain[count].last())
        ++count;
    if (count == capacity) {
        c.chain = nullptr;
        return static_cast<decltype(&c)>(nullptr);
    }
    ++count;
    float previous = 0.0f;
    for (int i = 0; i < count; ++i) {
        const WaveSegment& seg = chain[i];
        const float end = seg.endPhase(m);
        const float length = end - previous;
        c.segment[i] = {std::min(end, 1.0f), length > 0.0f ? (seg.end(m) - seg.start(m)) / length : 0.0f,
                        seg.start(m), seg.end(m)};
        previous = end;
    }
    c.chain = chain;
    c.morph = m;
    c.dc = dcAt(shape, m);
    c.count = count;
    return &c;
}

// The sub-voice's segment values at its morph, or nullptr.
template <class S>
ORVAN_ALWAYS_INLINE inline auto* segmentsAt(const SegmentShape& shape, S& s)
{
    auto& c = s.segments;
    if (c.chain == shape.chain && std::bit_cast<uint32_t>(c.morph) == std::bit_cast<uint32_t>(s.morph)) [[likely]]
        return &c;
    return fillSegments(shape, s);
}

// Enters segment `next` at `offset` samples before the current sample: the jump and kink
// between the segments go into the slots from the current one on. c holds the segments'
// values at the sub-voice's morph, if not null.
template <class W, class S, class C>
ORVAN_ALWAYS_INLINE inline void applyBoundary(const WaveSegment* chain, S& s, const C* c, int next, float offset)
{
    float end, slope, jump;
    if (c && s.segment < c->count && next < c->count) [[likely]] {
        end = c->segment[next].end;
        slope = c->segment[next].slope;
        jump = c->segment[next].start - c->segment[s.segment].finish;
    } else {
        const float m = s.morph;
        const WaveSegment& left = chain[s.segment];
        const WaveSegment& seg = chain[next];
        const float endPhase = seg.endPhase(m);
        const float length = endPhase - (next == 0 ? 0.0f : chain[next - 1].endPhase(m));
        end = std::min(endPhase, 1.0f);
        slope = length > 0.0f ? (seg.end(m) - seg.start(m)) / length : 0.0f;
        jump = seg.start(m) - left.end(m);
    }
    const float kink = slope - s.slope;

    // An offset that rounds to a whole sample reads the last sub-sample row interpolated to
    // its end; the table's zero padding keeps that read in bounds.
    const float position = (offset > 0.0f ? std::min(offset, 1.0f) : 0.0f) * kBlepOffsets;
    const int j = std::min(static_cast<int>(position), kBlepOffsets - 1);
    const float f = position - static_cast<float>(j);
    // Tap n lands n samples ahead: the slots run straight for the whole correction.
    addCorrection<W>(s.corrections[s.ring], blepRows().tap[j], blepRows().step[j], f, jump, kink);
    s.segment = next;
    s.segmentEnd = end;
    s.slope = slope;
}

// The boundaries the phase has just passed, the wrap included; s.ring is the current slot.
template <class W, class S>
ORVAN_ALWAYS_INLINE inline void crossBoundaries(const SegmentShape& shape, S& s, float& phase, float& segmentEnd,
                                                float& dc, float step, float morph)
{
    do {
        if (segmentEnd >= 1.0f) {
            phase -= 1.0f;
            s.morph = morph;
            const auto* c = segmentsAt(shape, s);
            dc = c ? c->dc : dcAt(shape, morph);
            applyBoundary<W>(shape.chain, s, c, 0, phase / step);
        } else {
            applyBoundary<W>(shape.chain, s, segmentsAt(shape, s), s.segment + 1, (phase - segmentEnd) / step);
        }
        segmentEnd = s.segmentEnd;
    } while (phase >= segmentEnd);
}

// One sub-voice, `frames` samples that stay within its slot rows.
template <class W, class S>
void renderRun(const SegmentShape& shape, S& s, float step, float morph, float* out, int32_t frames)
{
    // The running values live in locals: out may alias nothing of s, but the compiler cannot
    // know that and would reload them from memory after every store.
    float dc = dcAt(shape, s.morph);
    float phase = s.phase;
    float segmentEnd = s.segmentEnd;
    float acc = s.acc;
    float y = s.y;
    int32_t ring = s.ring;
    float (*corrections)[2] = s.corrections;
    int32_t i = 0;
    while (i < frames) {
        // The runs between boundaries make no calls, so the running values stay in registers.
        for (; i < frames; ++i) {
            ++ring;
            phase += step;
            if (phase >= segmentEnd)
                break;
            acc += corrections[ring][1];
            y += step * (acc - y) + corrections[ring][0];
            out[i] = y + dc;
        }
        if (i == frames)
            break;
        s.ring = ring;
        crossBoundaries<W>(shape, s, phase, segmentEnd, dc, step, morph);
        acc += corrections[ring][1];
        y += step * (acc - y) + corrections[ring][0];
        out[i] = y + dc;
        ++i;
    }
    s.phase = phase;
    s.acc = acc;
    s.y = y;
    s.ring = ring;
}

#if ORVAN_HAVE_SSE2_LANES
// The four slots after each lane's current one (c0..c3 point at the current ones): read as
// each sample's vector of the four lanes' jumps and one of their kinks.
ORVAN_ALWAYS_INLINE inline void takeSlots(float* c0, float* c1, float* c2, float* c3, Sse2Lanes (&jumps)[4],
                                          Sse2Lanes (&kinks)[4])
{
    using V = Sse2Lanes;
    // Rows of (jump, kink, jump, kink) per lane become jumps and kinks per sample.
    V r0 = V::load(c0 + 2), r1 = V::load(c1 + 2), r2 = V::load(c2 + 2), r3 = V::load(c3 + 2);
    V s0 = V::load(c0 + 6), s1 = V::load(c1 + 6), s2 = V::load(c2 + 6), s3 = V::load(c3 + 6);
    V::transpose(r0, r1, r2, r3);
    V::transpose(s0, s1, s2, s3);
    jumps[0] = r0;
    kinks[0] = r1;
    jumps[1] = r2;
    kinks[1] = r3;
    jumps[2] = s0;
    kinks[2] = s1;
    jumps[3] = s2;
    kinks[3] = s3;
}


// Four sub-voices' runs of `frames` samples that stay within their slot rows, each lane
// rounding as renderRun does. Lanes from count on run copies into outputs of their own, and
// their states are not kept.
template <class W, class S>
void renderLaneRun(const SegmentShape& shape, S* const (&subs)[kLanes], const float (&steps)[kLanes],
                   const float (&morphs)[kLanes], float* const (&outs)[kLanes], int32_t count, int32_t frames)
{
    using V = Sse2Lanes;
    alignas(16) float phase[kLanes], segmentEnd[kLanes], acc[kLanes], y[kLanes], dc[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        const S& s = *subs[k];
        phase[k] = s.phase;
        segmentEnd[k] = s.segmentEnd;
        acc[k] = s.acc;
        y[k] = s.y;
        dc[k] = dcAt(shape, s.morph);
    }
    V p = V::loadAligned(phase), e = V::loadAligned(segmentEnd), a = V::loadAligned(acc), v = V::loadAligned(y);
    V d = V::loadAligned(dc);
    const V st = V::load(steps);
    // Each lane's current slot; within a run the slots follow one another.
    const int32_t first[kLanes] = {subs[0]->ring, subs[1]->ring, subs[2]->ring, subs[3]->ring};
    float* c0 = subs[0]->corrections[subs[0]->ring];
    float* c1 = subs[1]->corrections[subs[1]->ring];
    float* c2 = subs[2]->corrections[subs[2]->ring];
    float* c3 = subs[3]->corrections[subs[3]->ring];

    // The crossings of the lanes in `crossed` at the sample that reads the slot `ahead` after
    // each lane's first one (the current one as the run starts).
    auto cross = [&](int crossed, int ahead) ORVAN_ALWAYS_INLINE {
        p.storeAligned(phase);
        e.storeAligned(segmentEnd);
        d.storeAligned(dc);
        do {
            const int k = std::countr_zero(static_cast<unsigned>(crossed));
            crossed &= crossed - 1;
            S& s = *subs[k];
            s.ring = first[k] + ahead;
            crossBoundaries<W>(shape, s, phase[k], segmentEnd[k], dc[k], steps[k], morphs[k]);
        } while (crossed);
        p = V::loadAligned(phase);
        e = V::loadAligned(segmentEnd);
        d = V::loadAligned(dc);
    };
    // One sample's value update from its slots' jumps and kinks, and its output.
    auto update = [&](V jumps, V kinks, V dcs) ORVAN_ALWAYS_INLINE {
        a = a + kinks;
        v = v + (st * (a - v) + jumps);
        return v + dcs;
    };

    // Lanes from count on write to their own spare outputs.
    float* const out0 = outs[0];
    float* const out1 = outs[1];
    float* const out2 = outs[2];
    float* const out3 = outs[3];
    int32_t i = 0;
    // The four samples from i on, their slots read as each sample's jumps and kinks; dj is
    // sample j's DC.
    auto block = [&](V d0, V d1, V d2, V d3) ORVAN_ALWAYS_INLINE {
        V jumps[4], kinks[4];
        takeSlots(c0, c1, c2, c3, jumps, kinks);
        c0 += 8;
        c1 += 8;
        c2 += 8;
        c3 += 8;
        V o0 = update(jumps[0], kinks[0], d0);
        V o1 = update(jumps[1], kinks[1], d1);
        V o2 = update(jumps[2], kinks[2], d2);
        V o3 = update(jumps[3], kinks[3], d3);
        V::transpose(o0, o1, o2, o3);
        o0.store(out0 + i);
        o1.store(out1 + i);
        o2.store(out2 + i);
        o3.store(out3 + i);
    };
    for (; i + 4 <= frames; i += 4) {
        // The four phase steps; where a lane passes a boundary in them (phases only grow), one
        // by one with the crossings.
        const V p4 = p + st + st + st + st;
        if (V::greaterEqual(p4, e).mask() == 0) [[likely]] {
            p = p4;
            block(d, d, d, d);
        } else {
            V dcs[4];
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                p = p + st;
                if (const int crossed = V::greaterEqual(p, e).mask())
                    cross(crossed, i + j + 1);
                dcs[j] = d;
            }
            block(dcs[0], dcs[1], dcs[2], dcs[3]);
        }
    }
    for (; i < frames; ++i) {
        c0 += 2;
        c1 += 2;
        c2 += 2;
        c3 += 2;
        p = p + st;
        if (const int crossed = V::greaterEqual(p, e).mask())
            cross(crossed, i + 1);
        const V c01 = V::interleaveLow(V::loadPair(c0), V::loadPair(c1));
        const V c23 = V::interleaveLow(V::loadPair(c2), V::loadPair(c3));
        alignas(16) float x[kLanes];
        update(V::lowHalves(c01, c23), V::highHalves(c01, c23), d).storeAligned(x);
        for (int k = 0; k < kLanes; ++k)
            outs[k][i] = x[k];
    }
    p.storeAligned(phase);
    a.storeAligned(acc);
    v.storeAligned(y);
    for (int k = 0; k < count; ++k) {
        S& s = *subs[k];
        s.phase = phase[k];
        s.acc = acc[k];
        s.y = y[k];
        s.ring = first[k] + frames;
    }
}

// Eight sub-voices' runs as renderLaneRun's four, in the lanes of an eight-lane type V, every
// lane's state kept:
// Sse2Pair runs two four-lane chains side by side, Avx2Lanes one chain of eight. A group's
// value update is one chain of dependent operations per sample, and its latency, not the
// number of instructions, bounds a four-lane group: eight lanes do twice the work per chain.
template <class W, class V, class S>
void renderWideRun(const SegmentShape& shape, S* const (&subs)[kWideLanes], const float (&steps)[kWideLanes],
                   const float (&morphs)[kWideLanes], float* const (&outs)[kWideLanes], int32_t frames)
{
    using H = Sse2Lanes;
    alignas(32) float phase[kWideLanes], segmentEnd[kWideLanes], acc[kWideLanes], y[kWideLanes], dc[kWideLanes];
    int32_t first[kWideLanes];
    float* base[kWideLanes];
    for (int k = 0; k < kWideLanes; ++k) {
        S& s = *subs[k];
        phase[k] = s.phase;
        segmentEnd[k] = s.segmentEnd;
        acc[k] = s.acc;
        y[k] = s.y;
        dc[k] = dcAt(shape, s.morph);
        // Each lane's current slot as the run starts.
        first[k] = s.ring;
        base[k] = s.corrections[first[k]];
    }
    V p = V::load(phase), e = V::load(segmentEnd), a = V::load(acc), v = V::load(y), d = V::load(dc);
    const V st = V::load(steps);

    auto cross = [&](int crossed, int ahead) ORVAN_ALWAYS_INLINE {
        p.store(phase);
        e.store(segmentEnd);
        d.store(dc);
        do {
            const int k = std::countr_zero(static_cast<unsigned>(crossed));
            crossed &= crossed - 1;
            S& s = *subs[k];
            s.ring = first[k] + ahead;
            crossBoundaries<W>(shape, s, phase[k], segmentEnd[k], dc[k], steps[k], morphs[k]);
        } while (crossed);
        p = V::load(phase);
        e = V::load(segmentEnd);
        d = V::load(dc);
    };
    auto update = [&](V jumps, V kinks, V dcs) ORVAN_ALWAYS_INLINE {
        a = a + kinks;
        v = v + (st * (a - v) + jumps);
        return v + dcs;
    };
    auto wide = [](H low, H high) ORVAN_ALWAYS_INLINE { return V::halves(low.v, high.v); };

    int32_t i = 0;
    // The four samples from i on, their slots read as each sample's jumps and kinks:
    // rows of (jump, kink, jump, kink), lane q in the low half and lane 4 + q in the high one,
    // turned into vectors per sample in one pass for both halves; the outputs turned back the
    // same way into rows per lane.
    auto block = [&](V d0, V d1, V d2, V d3) ORVAN_ALWAYS_INLINE {
        const int32_t at = 2 * i + 2; // each lane's slot after its current one, in floats from its first
        V r[4], s[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            r[q] = loadHalves<V>(base[q] + at, base[4 + q] + at);
            s[q] = loadHalves<V>(base[q] + at + 4, base[4 + q] + at + 4);
        }
        transposeHalves(r[0], r[1], r[2], r[3]);
        transposeHalves(s[0], s[1], s[2], s[3]);
        V o0 = update(r[0], r[1], d0);
        V o1 = update(r[2], r[3], d1);
        V o2 = update(s[0], s[1], d2);
        V o3 = update(s[2], s[3], d3);
        transposeHalves(o0, o1, o2, o3);
        storeLow(o0, outs[0] + i);
        storeHigh(o0, outs[4] + i);
        storeLow(o1, outs[1] + i);
        storeHigh(o1, outs[5] + i);
        storeLow(o2, outs[2] + i);
        storeHigh(o2, outs[6] + i);
        storeLow(o3, outs[3] + i);
        storeHigh(o3, outs[7] + i);
    };
    for (; i + 4 <= frames; i += 4) {
        const V p4 = p + st + st + st + st;
        if (V::greaterEqual(p4, e).mask() == 0) [[likely]] {
            p = p4;
            block(d, d, d, d);
        } else {
            V dcs[4];
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                p = p + st;
                if (const int crossed = V::greaterEqual(p, e).mask())
                    cross(crossed, i + j + 1);
                dcs[j] = d;
            }
            block(dcs[0], dcs[1], dcs[2], dcs[3]);
        }
    }
    for (; i < frames; ++i) {
        p = p + st;
        if (const int crossed = V::greaterEqual(p, e).mask())
            cross(crossed, i + 1);
        const int32_t next = 2 * i + 2;
        const H l01 = H::interleaveLow(H::loadPair(base[0] + next), H::loadPair(base[1] + next));
        const H l23 = H::interleaveLow(H::loadPair(base[2] + next), H::loadPair(base[3] + next));
        const H h01 = H::interleaveLow(H::loadPair(base[4] + next), H::loadPair(base[5] + next));
        const H h23 = H::interleaveLow(H::loadPair(base[6] + next), H::loadPair(base[7] + next));
        alignas(32) float x[kWideLanes];
        update(wide(H::lowHalves(l01, l23), H::lowHalves(h01, h23)),
               wide(H::highHalves(l01, l23), H::highHalves(h01, h23)), d)
            .store(x);
        for (int k = 0; k < kWideLanes; ++k)
            outs[k][i] = x[k];
    }
    p.store(phase);
    a.store(acc);
    v.store(y);
    for (int k = 0; k < kWideLanes; ++k) {
        S& s = *subs[k];
        s.phase = phase[k];
        s.acc = acc[k];
        s.y = y[k];
        s.ring = first[k] + frames;
    }
}
#endif

} // namespace

} // namespace orvan::osc
