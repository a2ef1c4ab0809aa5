/*
 * Filters stereo voices, one at a time through process or several together through processVoices.
 * Each path works out a voice's targets, ramps the coefficient g of each channel from its last
 * value to the target over the block, runs a kernel chosen by mode and saturation, and then sets g
 * to the target. With SSE2, processVoices takes groups of five to sixteen through processWide and
 * groups of two to four through LaneBatch, and leaves the rest to process. States and coefficients
 * live in voices_ between blocks, so a voice may change path from one block to the next.
 */
#include "engine/filters/StateVariableFilter.h"

#include "engine/core/CpuLanes.h"
#include "engine/core/Lanes.h"
#include "engine/filters/StateVariableKernels.h"
#include "engine/filters/VoiceFilterValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orvan {

namespace {

using svf::Coefficients;
using svf::sample;
using svf::statesOf;

// One channel's run: its states, its coefficient ramp, its input and output.
struct ChannelRun {
    // Null marks an absent second run. Otherwise it points at the channel's stored states, which
    // are read before the first sample and written back after the last.
    float* state;
    // Read once at the start and written at the end; the ramp itself runs in a local.
    float* g;
    float gStep;
    // May be the same buffer as out: each input sample is read before its output is stored.
    const float* in;
    float* out;
};

// Both channels side by side (their chains are independent, so each hides the other's
// latency); b.state null runs a alone. Local copies of the states stay in registers.
template <int Structure, int Tap, bool Saturating>
void run(const ChannelRun& a, const ChannelRun& b, int32_t frames, const Coefficients<float>& t)
{
    // Only this many states are copied in and back, so the channel's remaining entries keep their
    // values. The local arrays have room for the full eight.
    constexpr int kStates = statesOf(Structure);
    float sa[8], sb[8];
    std::copy(a.state, a.state + kStates, sa);
    float ga = *a.g;
    if (!b.state) {
        for (int32_t i = 0; i < frames; ++i) {
            a.out[i] = sample<Structure, Tap, Saturating>(sa, ga, a.in[i], t);
            ga += a.gStep;
        }
    } else {
        std::copy(b.state, b.state + kStates, sb);
        float gb = *b.g;
        for (int32_t i = 0; i < frames; ++i) {
            // Both inputs are read before either output is written, so b still sees its own sample
            // i if its input is the buffer a writes to.
            const float xa = a.in[i];
            const float xb = b.in[i];
            const float ya = sample<Structure, Tap, Saturating>(sa, ga, xa, t);
            const float yb = sample<Structure, Tap, Saturating>(sb, gb, xb, t);
            a.out[i] = ya;
            b.out[i] = yb;
            ga += a.gStep;
            gb += b.gStep;
        }
        std::copy(sb, sb + kStates, b.state);
        *b.g = gb;
    }
    std::copy(sa, sa + kStates, a.state);
    *a.g = ga;
}

using Runner = void (*)(const ChannelRun&, const ChannelRun&, int32_t, const Coefficients<float>&);

// Expands to one runner per mode, in mode order, so that the mode is the index. Mode 7 becomes
// structure 1 with tap 2.
template <bool Saturating, int... Modes>
constexpr auto makeRunners(std::integer_sequence<int, Modes...>)
{
    return std::array<Runner, sizeof...(Modes)>{&run<Modes % 3, Modes / 3, Saturating>...};
}

constexpr auto kModeSequence = std::make_integer_sequence<int, StateVariableFilter::kModes>{};
// Saturation is a template argument, so it costs no test per sample; the choice between the two
// tables is made once per block.
constexpr auto kLinearRunners = makeRunners<false>(kModeSequence);
constexpr auto kSaturatingRunners = makeRunners<true>(kModeSequence);

#if ORVAN_HAVE_SSE2_LANES
constexpr int kLanes = StateVariableFilter::kLanes;
// processWide hands the mode and eight-lane batches straight to the svf kernels, so both sides
// must agree on these counts.
static_assert(svf::kModes == StateVariableFilter::kModes && svf::kWideLanes == StateVariableFilter::kWideLanes);

// Up to four voices, one per lane, both channels. Lanes beyond count repeat lane 0 and are
// never stored.
struct LaneBatch {
    float* bus[kLanes][2];
    int32_t count;
    // Indexed by channel, then state; lane k of each vector belongs to voice k.
    Sse2Lanes s[2][8];
    Sse2Lanes g[2];
    Sse2Lanes gStep[2];
    Sse2Lanes damping, o, w;
};

// Stores the first count of four vectors, one per voice, at sample i of channel c.
inline void storeVoices(const LaneBatch& b, int c, int32_t i, Sse2Lanes v0, Sse2Lanes v1, Sse2Lanes v2, Sse2Lanes v3)
{
    // Lane 0 is a real voice in every batch, so it needs no test. Each store covers samples i to i
    // + 3.
    v0.store(b.bus[0][c] + i);
    if (b.count > 1)
        v1.store(b.bus[1][c] + i);
    if (b.count > 2)
        v2.store(b.bus[2][c] + i);
    if (b.count > 3)
        v3.store(b.bus[3][c] + i);
}

// Written out without loops over channels or samples, so that the states stay in registers.
template <int Structure, int Tap, bool Saturating>
void runLanes(LaneBatch& b, int32_t frames)
{
    constexpr int kStates = statesOf(Structure);
    Sse2Lanes sl[8], sr[8];
#pragma GCC unroll 8
    for (int j = 0; j < kStates; ++j) {
        sl[j] = b.s[0][j];
        sr[j] = b.s[1][j];
    }
    Sse2Lanes gl = b.g[0], gr = b.g[1];
    const Sse2Lanes stepL = b.gStep[0], stepR = b.gStep[1];
    const Coefficients<Sse2Lanes> t = {b.damping, b.o, b.w};
    using V = Sse2Lanes;
    // Advances both channels by one sample: l and r come in as input and leave as output. The ramp
    // moves afterwards, so the first sample uses the starting coefficient.
    auto step = [&](V& l, V& r) ORVAN_ALWAYS_INLINE {
        l = sample<Structure, Tap, Saturating>(sl, gl, l, t);
        r = sample<Structure, Tap, Saturating>(sr, gr, r, t);
        gl = gl + stepL;
        gr = gr + stepR;
    };

    int32_t i = 0;
    // Before the transpose l1 holds four samples of voice 1, after it sample 1 of all four voices.
    // The four steps must run in time order because each continues from the states the last one
    // left. With 10 frames this loop runs twice and leaves two samples to the loop below.
    for (; i + 4 <= frames; i += 4) {
        // Four samples of four voices, turned so that each vector holds one sample of all.
        V l0 = V::load(b.bus[0][0] + i), l1 = V::load(b.bus[1][0] + i);
        V l2 = V::load(b.bus[2][0] + i), l3 = V::load(b.bus[3][0] + i);
        V r0 = V::load(b.bus[0][1] + i), r1 = V::load(b.bus[1][1] + i);
        V r2 = V::load(b.bus[2][1] + i), r3 = V::load(b.bus[3][1] + i);
        V::transpose(l0, l1, l2, l3);
        V::transpose(r0, r1, r2, r3);
        step(l0, r0);
        step(l1, r1);
        step(l2, r2);
        step(l3, r3);
        V::transpose(l0, l1, l2, l3);
        V::transpose(r0, r1, r2, r3);
        storeVoices(b, 0, i, l0, l1, l2, l3);
        storeVoices(b, 1, i, r0, r1, r2, r3);
    }
    for (; i < frames; ++i) {
        // All four lanes are read before anything is stored, as spare lanes read the bus of voice
        // 0, which is overwritten in place.
        V l = V::set(b.bus[0][0][i], b.bus[1][0][i], b.bus[2][0][i], b.bus[3][0][i]);
        V r = V::set(b.bus[0][1][i], b.bus[1][1][i], b.bus[2][1][i], b.bus[3][1][i]);
        step(l, r);
        alignas(16) float y[2][kLanes];
        l.storeAligned(y[0]);
        r.storeAligned(y[1]);
        for (int k = 0; k < b.count; ++k) {
            b.bus[k][0][i] = y[0][k];
            b.bus[k][1][i] = y[1][k];
        }
    }
#pragma GCC unroll 8
    // Only the states go back into the batch. b.g keeps its starting value, because the caller
    // sets the stored coefficients to their targets.
    for (int j = 0; j < kStates; ++j) {
        b.s[0][j] = sl[j];
        b.s[1][j] = sr[j];
    }
}

using LaneRunner = void (*)(LaneBatch&, int32_t);

template <bool Saturating, int... Modes>
constexpr auto makeLaneRunners(std::integer_sequence<int, Modes...>)
{
    return std::array<LaneRunner, sizeof...(Modes)>{&runLanes<Modes % 3, Modes / 3, Saturating>...};
}

// Linear, then saturating.
constexpr std::array<LaneRunner, StateVariableFilter::kModes> kLaneRunners[2] = {
    makeLaneRunners<false>(kModeSequence), makeLaneRunners<true>(kModeSequence)};

Sse2Lanes lanesOf(const float (&x)[kLanes]) { return Sse2Lanes::set(x[0], x[1], x[2], x[3]); }

// targets() of four voices side by side, from their modulation offsets and the module's
// values: every lane computes what targets() computes, in its order.
struct LaneTargets {
    Sse2Lanes f, damping, o, w;
};
// Must stay in step with targets(), down to the order of the operations, or a voice would sound
// different depending on how many others play. ratio is 44100 divided by the sample rate.
LaneTargets laneTargets(Sse2Lanes cutOffset, Sse2Lanes resOffset, Sse2Lanes satOffset, float cutValue,
                        float resValue, float satValue, float ratio)
{
    using V = Sse2Lanes;
    const V one = V::splat(1.0f);
    // std::clamp(x, 0, 1): the bound wherever x passes it, x itself otherwise (NaN too).
    auto clamp01 = [&](V x) { return V::min(one, V::max(V::zero(), x)); };
    // The bound has to be the first operand of min and max: on an unordered pair they return the
    // second, which is how a NaN gets through as it does in std::clamp.
    const V cut = clamp01(V::splat(cutValue) + cutOffset);
    const V res = clamp01(V::splat(resValue) + resOffset);
    const V sat = clamp01(V::splat(satValue) + satOffset);
    LaneTargets t;
    t.f = clamp01(V::splat(ratio) * cut * cut) + V::splat(1e-12f);
    t.damping = V::splat(1.05f) - res * (V::splat(0.2f) * cut + V::splat(0.8f));
    // Falls to 0 once f reaches 0.5. With f = 0.1 and sat = 0.5 it is (1 - 0.2) * 0.5 = 0.4, which
    // leaves 0.6 for w.
    t.o = (one - V::splat(2.0f) * V::min(V::splat(0.5f), t.f)) * sat;
    t.w = one - t.o;
    return t;
}
#endif

} // namespace

StateVariableFilter::StateVariableFilter()
{
    setName("SVF");
    setParameterCount(VoiceFilterValues::kCount);
    setParameter(VoiceFilterValues::kCut, 1.0f);
    setActiveFlag(true);
}

// Clearing initialised matters as much as clearing the states: the next block then starts on its
// target instead of ramping up from zero.
void StateVariableFilter::reset()
{
    Module::reset();
    for (VoiceState& v : voices_)
        v = VoiceState{};
}

void StateVariableFilter::resetVoice(int32_t voice)
{
    Module::resetVoice(voice);
    // Without this test a bad index would write outside voices_.
    if (voice >= 0 && voice < kVoices)
        voices_[voice] = VoiceState{};
}

// The stored mode indexes the runner tables directly, so it has to be in range here. States are
// kept across a change, and the new mode carries on from the values the old one left.
void StateVariableFilter::setMode(int32_t mode) { mode_ = std::clamp(mode, 0, kModes - 1); }

StateVariableFilter::Targets StateVariableFilter::targets(int32_t voice) const
{
    const VoiceFilterValues v = VoiceFilterValues::of(*this, voice);
    // A sample rate of zero or below counts as 44100, which also keeps the division below from
    // failing.
    const float rate = sampleRate() > 0.0f ? sampleRate() : 44100.0f;
    Targets t;
    // At 88200 Hz and a cut of 0.8 this is 0.5 * 0.64 = 0.32. The tiny addend keeps f above zero
    // when cut is 0.
    t.f = std::clamp(44100.0f / rate * v.cut * v.cut, 0.0f, 1.0f) + 1e-12f;
    // Resonance lowers the damping, and more so at a high cut: res 0 gives 1.05, res 1 gives 0.25
    // at cut 0 and 0.05 at cut 1.
    t.damping = 1.05f - v.res * (0.2f * v.cut + 0.8f);
    t.o = (1.0f - 2.0f * std::min(t.f, 0.5f)) * v.sat;
    t.w = 1.0f - t.o;
    return t;
}

// The voice's targets and both channels' coefficient steps toward them.
void StateVariableFilter::prepare(int32_t voice, int32_t frames, Targets& t, float gStep[2])
{
    VoiceState& v = voices_[voice];
    t = targets(voice);
    // On a voice's first block g starts on the target, so the step below comes out as zero.
    if (!v.initialised) {
        v.channel[0].g = v.channel[1].g = t.f;
        v.initialised = true;
    }
    // Divides by frames, which the callers have checked to be positive. From 0.2 to 0.6 over 4
    // frames the step is 0.1: the samples use 0.2, 0.3, 0.4 and 0.5, and the next block starts at
    // 0.6.
    for (int c = 0; c < 2; ++c)
        gStep[c] = (t.f - v.channel[c].g) / static_cast<float>(frames);
}

void StateVariableFilter::process(float** output, float** input, int32_t frames, int32_t voice)
{
    if (!output || frames <= 0 || voice < 0 || voice >= kVoices)
        return;
    VoiceState& v = voices_[voice];
    Targets t;
    float gStep[2];
    prepare(voice, frames, t, gStep);
    // o is exactly zero when sat is 0 or f is at least 0.5, and the linear runner then does. The
    // mode is read once, so a change from another thread takes effect at the next block.
    const Runner runner = (t.o == 0.0f ? kLinearRunners : kSaturatingRunners)[mode_];
    // Zeroed so that runs[1].state is null unless a second channel fills it.
    ChannelRun runs[2] = {};
    int n = 0;
    // Present channels are packed to the front, because the runner expects its first run to be
    // filled. A channel without output is skipped, and its states and coefficient stay where they
    // were.
    for (int c = 0; c < 2; ++c) {
        if (!output[c])
            continue;
        Channel& ch = v.channel[c];
        // Without an input buffer the output buffer is filtered in place.
        const float* in = input && input[c] ? input[c] : output[c];
        runs[n++] = {ch.s, &ch.g, gStep[c], in, output[c]};
    }
    if (n > 0)
        runner(runs[0], runs[1], frames, {t.damping, t.o, t.w});
    // The ramp ends exactly on the target.
    for (int c = 0; c < 2; ++c)
        if (output[c])
            v.channel[c].g = t.f;
}

// The lane paths touch both channels of each voice without testing, so one bad index or null
// channel rules out the group.
bool StateVariableFilter::usableBuses(const VoiceBus* buses, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        if (buses[k].voice < 0 || buses[k].voice >= kVoices || !buses[k].channel[0] || !buses[k].channel[1])
            return false;
    return true;
}

#if ORVAN_HAVE_SSE2_LANES
// Up to eight voices in a batch, with where their states live and the targets their
// coefficients end on.
struct StateVariableFilter::WideGroup {
    svf::WideBatch batch;
    // Spare entries repeat the first voice's pointer, so gathering needs no special case for them.
    VoiceState* voice[kWideLanes];
    alignas(16) float f[kWideLanes];
    int32_t count;
    // One flag for the batch, set as soon as a single voice has a nonzero o; the linear voices
    // beside it then run the saturating kernel with o = 0 and w = 1.
    bool saturating;
};

// The voices' targets computed side by side, and their states turned into the batch's rows
// (only the `states` rows the mode uses). Lanes without a voice repeat the first one.
void StateVariableFilter::gatherWide(const VoiceBus* buses, int32_t n, int32_t frames, int32_t states, WideGroup& group)
{
    svf::WideBatch& b = group.batch;
    VoiceState** v = group.voice;
    float* f = group.f;
    group.count = b.count = n;
    static constexpr float kNoOffsets[VoiceFilterValues::kCount] = {};
    alignas(16) float values[VoiceFilterValues::kCount][kWideLanes];
    const int32_t voicesWithValues = voiceCount();
#pragma GCC unroll 8
    for (int32_t k = 0; k < kWideLanes; ++k) {
        const VoiceBus& bus = buses[k < n ? k : 0];
        // A voice beyond voiceCount() has no values to read, so it gets zero offsets and follows
        // the module's own settings.
        const float* offsets = bus.voice < voicesWithValues ? voiceValues(bus.voice) : kNoOffsets;
#pragma GCC unroll 3
        // Turns each voice's offsets into one row per parameter, which laneTargets can load four
        // lanes at a time.
        for (int32_t i = 0; i < VoiceFilterValues::kCount; ++i)
            values[i][k] = offsets[i];
        b.bus[k][0] = bus.channel[0];
        b.bus[k][1] = bus.channel[1];
        v[k] = &voices_[bus.voice];
    }
    const float rate = sampleRate() > 0.0f ? sampleRate() : 44100.0f;
    const float ratio = 44100.0f / rate;
    const float cut = value(VoiceFilterValues::kCut), res = value(VoiceFilterValues::kRes);
    const float sat = value(VoiceFilterValues::kSat);
    bool saturating = false;
    for (int32_t h = 0; h < kWideLanes; h += kLanes) {
        const LaneTargets t = laneTargets(Sse2Lanes::loadAligned(values[VoiceFilterValues::kCut] + h),
                                          Sse2Lanes::loadAligned(values[VoiceFilterValues::kRes] + h),
                                          Sse2Lanes::loadAligned(values[VoiceFilterValues::kSat] + h),
                                          cut, res, sat, ratio);
        t.f.storeAligned(f + h);
        t.damping.storeAligned(b.damping + h);
        t.o.storeAligned(b.o + h);
        t.w.storeAligned(b.w + h);
        // The comparison is also true for NaN, like the != in the four-lane path.
        saturating = saturating || _mm_movemask_ps(_mm_cmpneq_ps(t.o.v, _mm_setzero_ps())) != 0;
    }
    group.saturating = saturating;
    // A voice's first block starts both coefficients on the target.
    for (int32_t k = 0; k < n; ++k)
        if (!v[k]->initialised) {
            // Has to come after the targets are known and before the g values are read below;
            // otherwise a new voice would ramp up from zero.
            v[k]->channel[0].g = v[k]->channel[1].g = f[k];
            v[k]->initialised = true;
        }
    const Sse2Lanes length = Sse2Lanes::splat(static_cast<float>(frames));
    for (int c = 0; c < 2; ++c)
        for (int32_t h = 0; h < kWideLanes; h += kLanes) {
            VoiceState* const* q = v + h;
            // A spare lane reads the first voice's g, and its f is that voice's too, so it gets
            // the same step.
            const Sse2Lanes g = Sse2Lanes::set(q[0]->channel[c].g, q[1]->channel[c].g, q[2]->channel[c].g, q[3]->channel[c].g);
            g.storeAligned(b.g[c] + h);
            Sse2Lanes{_mm_div_ps((Sse2Lanes::loadAligned(f + h) - g).v, length.v)}.storeAligned(b.gStep[c] + h);
            // Four states of four voices at a time, turned into one row per state.
            for (int j = 0; j < states; j += 4) {
                Sse2Lanes x0 = Sse2Lanes::load(q[0]->channel[c].s + j), x1 = Sse2Lanes::load(q[1]->channel[c].s + j);
                Sse2Lanes x2 = Sse2Lanes::load(q[2]->channel[c].s + j), x3 = Sse2Lanes::load(q[3]->channel[c].s + j);
                Sse2Lanes::transpose(x0, x1, x2, x3);
                x0.storeAligned(b.s[c][j] + h);
                x1.storeAligned(b.s[c][j + 1] + h);
                x2.storeAligned(b.s[c][j + 2] + h);
                x3.storeAligned(b.s[c][j + 3] + h);
            }
        }
}

// The batch's states back to their voices, and the coefficients onto their targets.
void StateVariableFilter::scatterWide(WideGroup& group, int32_t states)
{
    const svf::WideBatch& b = group.batch;
    const int32_t n = group.count;
    for (int c = 0; c < 2; ++c)
        for (int32_t h = 0; h < n; h += kLanes)
            for (int j = 0; j < states; j += 4) {
                Sse2Lanes x[kLanes] = {Sse2Lanes::loadAligned(b.s[c][j] + h), Sse2Lanes::loadAligned(b.s[c][j + 1] + h),
                                       Sse2Lanes::loadAligned(b.s[c][j + 2] + h), Sse2Lanes::loadAligned(b.s[c][j + 3] + h)};
                Sse2Lanes::transpose(x[0], x[1], x[2], x[3]);
                // Stops at the last real voice. Spare lanes share its group's first voice and are
                // not written back.
                for (int32_t k = 0; k < kLanes && h + k < n; ++k)
                    x[k].store(group.voice[h + k]->channel[c].s + j);
            }
    for (int32_t k = 0; k < n; ++k)
        group.voice[k]->channel[0].g = group.voice[k]->channel[1].g = group.f[k]; // the ramp ends exactly on the target
}
#endif

// Up to eight voices in one batch; nine to sixteen in two, run together where AVX2 is at hand
// (on SSE2 the two batches' chains would not fit in the registers).
void StateVariableFilter::processWide(const VoiceBus* buses, int32_t n, int32_t frames)
{
#if ORVAN_HAVE_SSE2_LANES
    // Read once, since another thread may change mode_ meanwhile. Gathering, kernel and scattering
    // must use the same mode, or the number of states moved would not match the kernel.
    const int32_t mode = mode_;
    const int32_t states = svf::statesOf(mode % 3);
    WideGroup groups[2];
    // Thirteen voices split into eight and five. With eight or fewer, groups[1] is never filled,
    // so each use of it is guarded by n > kWideLanes.
    const int32_t first = std::min(n, kWideLanes);
    gatherWide(buses, first, frames, states, groups[0]);
    if (n > kWideLanes)
        gatherWide(buses + first, n - first, frames, states, groups[1]);
    svf::WideBatch& a = groups[0].batch;
    svf::WideBatch& b = groups[1].batch;
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled()) {
        // The pair shares one flag, so saturation in either batch puts both on the saturating
        // kernel.
        if (n > kWideLanes)
            svf::runWideBatchPairAvx2(a, b, frames, mode, groups[0].saturating || groups[1].saturating);
        else
            svf::runWideBatchAvx2(a, frames, mode, groups[0].saturating);
    } else
#endif
    {
        svf::runWideBatch<Sse2Pair>(a, frames, mode, groups[0].saturating);
        if (n > kWideLanes)
            svf::runWideBatch<Sse2Pair>(b, frames, mode, groups[1].saturating);
    }
    scatterWide(groups[0], states);
    if (n > kWideLanes)
        scatterWide(groups[1], states);
#else
    (void)buses;
    (void)n;
    (void)frames;
#endif
}

void StateVariableFilter::processVoices(const VoiceBus* buses, int32_t count, int32_t frames)
{
    if (!buses || frames <= 0)
        return;
#if ORVAN_HAVE_SSE2_LANES
    // Takes groups as long as more than four voices remain: 21 voices go as 16 and 5, while 20 go
    // as 16 and then 4 in the loop below. A voice should appear once per group, as two lanes would
    // start from the same states and only the later result would be kept.
    while (count > kLanes && usableBuses(buses, std::min(count, kGroupVoices))) {
        const int32_t n = std::min(count, kGroupVoices);
        processWide(buses, n, frames);
        buses += n;
        count -= n;
    }
    while (count > 1) {
        const int32_t n = std::min(count, kLanes);
        // One unusable bus ends the grouping, and the voices left go to process, which checks each
        // channel by itself.
        if (!usableBuses(buses, n))
            break;
        LaneBatch b;
        b.count = n;
        // Lanes without a voice repeat the first one.
        VoiceState* v[kLanes];
        float f[kLanes], damping[kLanes], o[kLanes], w[kLanes], g[2][kLanes], step[2][kLanes];
        bool saturating = false;
        for (int32_t k = 0; k < kLanes; ++k) {
            const VoiceBus& bus = buses[k < n ? k : 0];
            b.bus[k][0] = bus.channel[0];
            b.bus[k][1] = bus.channel[1];
            v[k] = &voices_[bus.voice];
            // Lane 0 is a real voice and is filled first, so its values are ready to copy.
            if (k >= n) {
                f[k] = f[0];
                damping[k] = damping[0];
                o[k] = o[0];
                w[k] = w[0];
                for (int c = 0; c < 2; ++c) {
                    g[c][k] = g[c][0];
                    step[c][k] = step[c][0];
                }
                continue;
            }
            Targets t;
            float gStep[2];
            // Must run before g is read below, since it puts a new voice's coefficients on the
            // target.
            prepare(bus.voice, frames, t, gStep);
            f[k] = t.f;
            damping[k] = t.damping;
            o[k] = t.o;
            w[k] = t.w;
            saturating = saturating || t.o != 0.0f;
            for (int c = 0; c < 2; ++c) {
                g[c][k] = v[k]->channel[c].g;
                step[c][k] = gStep[c];
            }
        }
        b.damping = lanesOf(damping);
        b.o = lanesOf(o);
        b.w = lanesOf(w);
        for (int c = 0; c < 2; ++c) {
            b.g[c] = lanesOf(g[c]);
            b.gStep[c] = lanesOf(step[c]);
            // Four states of four voices at a time, turned into one vector per state.
            for (int j = 0; j < 8; j += 4) {
                Sse2Lanes x0 = Sse2Lanes::load(v[0]->channel[c].s + j), x1 = Sse2Lanes::load(v[1]->channel[c].s + j);
                Sse2Lanes x2 = Sse2Lanes::load(v[2]->channel[c].s + j), x3 = Sse2Lanes::load(v[3]->channel[c].s + j);
                Sse2Lanes::transpose(x0, x1, x2, x3);
                b.s[c][j] = x0;
                b.s[c][j + 1] = x1;
                b.s[c][j + 2] = x2;
                b.s[c][j + 3] = x3;
            }
        }
        kLaneRunners[saturating ? 1 : 0][mode_](b, frames);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 8; j += 4) {
                Sse2Lanes x[kLanes] = {b.s[c][j], b.s[c][j + 1], b.s[c][j + 2], b.s[c][j + 3]};
                Sse2Lanes::transpose(x[0], x[1], x[2], x[3]);
                for (int32_t k = 0; k < n; ++k)
                    x[k].store(v[k]->channel[c].s + j);
            }
        for (int32_t k = 0; k < n; ++k)
            for (int c = 0; c < 2; ++c)
                v[k]->channel[c].g = f[k]; // the ramp ends exactly on the target
        buses += n;
        count -= n;
    }
#endif
    // buses and count have moved past the grouped voices, so this handles only what is left: a
    // single voice, those after an unusable group, or the whole list without SSE2.
    for (int32_t k = 0; k < count; ++k) {
        float* bus[2] = {buses[k].channel[0], buses[k].channel[1]};
        process(bus, bus, frames, buses[k].voice);
    }
}

} // namespace orvan
