#include "engine/synth/Renderer.h"

#include "engine/oscillator/MixKernels.h"
#include "engine/preset/PresetBytes.h"
#include "engine/synth/BoundBytes.h"
#include "engine/synth/InsertSlotTable.h"
#include "plugin/model/AudibleLength.h"
#include "plugin/model/ChannelState.h"
#include "plugin/model/Voice.h"
#include "plugin/model/VoicePool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

// The audio path, top-down. render visits the active voices in list order. Each voice runs
// its source units (oscillators, or sample players for sampled slots) into a buffer of its
// own; a voice whose units draw no random numbers defers its oscillators, and voices wait in
// a batch of eight per layer so that their oscillators and state-variable filters run side
// by side in SIMD lanes (renderVoices). Then each voice's filter and distortion run, and its
// gain ramp mixes it into its layer bus. Each layer bus runs its chain (insert slots, trance
// gate, delay) into the output pair; the master insert slots and the global trance gate
// follow, and postRender runs the rest of the master chain (filter, equaliser, delay,
// reverb, limiter).
//
// Configuration reaches the units as calls broadcast down the module tree (sample rate,
// block size, tempo). The preset record is read here without a lock: other threads change
// it only under the audio lock, and bytes a host parameter binds are relaxed atomics.

namespace orvan {

namespace {

using namespace preset;

void clear(float** pair, int32_t frames)
{
    std::memset(pair[0], 0, static_cast<size_t>(frames) * sizeof(float));
    std::memset(pair[1], 0, static_cast<size_t>(frames) * sizeof(float));
}

void add(float** to, float* const* from, int32_t frames)
{
    for (int c = 0; c < 2; ++c)
        if (to[c])
            mix::add(from[c], to[c], frames);
}

// A delay's settings from its section, each plus its modulation sum; the layer delays and
// the master delay share one section layout and one set of destinations.
void setDelaySettings(Delay& d, const int8_t* dly, const ModDestinations& mod)
{
    d.setMix(clamp01(byteUnit(dly[kDelayMix]) + mod[dest::kDelayMix]));
    d.setParameter(Delay::kBothFeedbacks, clamp01(byteUnit(dly[kDelayFeedback]) + mod[dest::kDelayFeedback]));
    d.setParameter(Delay::kModDepth, clamp01(byteUnit(dly[kDelayModulation]) + mod[dest::kDelayModulation]));
    d.setParameter(Delay::kBothLowCuts, clamp01(byteUnit(dly[kDelayLowCut]) + mod[dest::kDelayLowCut]));
    d.setParameter(Delay::kBothDampings, clamp01(byteUnit(dly[kDelayHighCut]) + mod[dest::kDelayHighCut]));
}

bool hasTail(int8_t type) { return type == 1 || type == 2; } // flanger and phaser ring on

// A unit value or 0 when it is too small to matter.
float gainOrZero(float x) { return x > 0.0000000001f ? x : 0.0f; }

} // namespace

// --- voices ---------------------------------------------------------------------------------

namespace {

// Both unit bits of every slot bit: slot i becomes units 2i and 2i + 1.
constexpr auto kBothUnits = [] {
    std::array<uint8_t, 16> units{};
    for (uint32_t slots = 0; slots < 16; ++slots)
        for (int32_t i = 0; i < 4; ++i)
            if ((slots >> i) & 1)
                units[slots] |= static_cast<uint8_t>(3u << (2 * i));
    return units;
}();

#if ORVAN_HAVE_SSE2_LANES
// The units whose gain is not 0 (NaN included), bit 2i + j for gain[i][j].
uint32_t unitsWithGain(const float (&gain)[4][2])
{
    const __m128 zero = _mm_setzero_ps();
    const int low = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&gain[0][0]), zero));
    const int high = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&gain[2][0]), zero));
    return static_cast<uint32_t>(low | high << 4);
}

// Bit i where byte i is not 0.
uint32_t nonZeroBytes(const uint8_t (&bytes)[4])
{
    int32_t word;
    std::memcpy(&word, bytes, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_cvtsi32_si128(word), zero))) & 15u;
}

// Bit i where delay[i] > age (NaN on either side: not).
uint32_t greaterThan(const float (&delay)[4], float age)
{
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(delay), _mm_set1_ps(age))));
}
#else
uint32_t unitsWithGain(const float (&gain)[4][2])
{
    uint32_t units = 0;
    for (int32_t b = 0; b < 8; ++b)
        units |= gain[b / 2][b % 2] != 0.0f ? 1u << b : 0u;
    return units;
}

uint32_t nonZeroBytes(const uint8_t (&bytes)[4])
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < 4; ++i)
        bits |= bytes[i] != 0 ? 1u << i : 0u;
    return bits;
}

uint32_t greaterThan(const float (&delay)[4], float age)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < 4; ++i)
        bits |= delay[i] > age ? 1u << i : 0u;
    return bits;
}
#endif

} // namespace

void Renderer::planLayers()
{
    const EngineState& st = c_.state;
    const int32_t mask = st.renderMask.load(std::memory_order_relaxed);
    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        const LayerSection& ls = c_.record.layer[l];
        LayerPlan& plan = layerPlans_[l];
        plan = {};
        for (int32_t i = 0; i < EngineState::kSlots; ++i) {
            if (ls.srcs[i] == 0 || ((mask >> i) & 1) == 0)
                continue;
            const int8_t* osc = c_.record.osc[i];
            const OscillatorSlot& slot = st.slots[i];
            plan.slots |= static_cast<uint8_t>(1u << i);
            plan.startDelay[i] = static_cast<float>(osc[kOscStartDelay]);
            for (int32_t j = 0; j < (osc[kOscOctaveUp] != 0 ? 2 : 1); ++j) {
                plan.units |= unitBit(i, j);
                if (slot.oscillatorFlag && slot.oscillator[j].rendersSegments())
                    plan.segmentUnits |= unitBit(i, j);
            }
            if (slot.oscillatorFlag) {
                plan.oscillatorSlots |= static_cast<uint8_t>(1u << i);
                plan.oscillatorUnits |= kBothUnits[1u << i];
            }
        }
    }
}

// The sample-player units of the voice that still play join its calls; true when any does.
bool Renderer::addPlayingPlayers(const Voice& v, uint32_t players, SourceCalls& calls) const
{
    bool playing = false;
    for (; players != 0; players &= players - 1) {
        const int32_t b = std::countr_zero(players);
        if (c_.state.slots[b / 2].player[b % 2].isVoiceActive(v.slot)) {
            calls.units |= static_cast<uint8_t>(1u << b);
            calls.anyRandom = true;
            playing = true;
        }
    }
    return playing;
}

bool Renderer::planSources(const Voice& v, SourceCalls& calls) const
{
    const VoiceParams& p = *v.params;
    const LayerPlan& plan = layerPlans_[p.layer];
    const uint32_t live = plan.slots & nonZeroBytes(p.pickMask);
    const uint32_t waiting = live & greaterThan(plan.startDelay, v.age); // before the start delay: pending
    const uint32_t started = live & ~waiting;
    const uint32_t units = kBothUnits[started] & plan.units & unitsWithGain(p.gain);
    // Oscillators always sound; a sample player sounds while its voice plays.
    calls.units = static_cast<uint8_t>(units & plan.oscillatorUnits);
    calls.anyRandom = (calls.units & ~plan.segmentUnits) != 0;
    bool sounding = (started & plan.oscillatorSlots) != 0;
    if (const uint32_t players = units & ~plan.oscillatorUnits; players != 0)
        sounding = addPlayingPlayers(v, players, calls) || sounding;
    return sounding || waiting != 0;
}

void Renderer::runSources(const Voice& v, uint8_t units, float** bus, int32_t n)
{
    // Bit b of units is unitBit(b / 2, b % 2); the walk stops after the last unit.
    for (int32_t b = 0; units != 0; ++b, units >>= 1) {
        if ((units & 1) == 0)
            continue;
        const int32_t i = b / 2, j = b % 2;
        OscillatorSlot& slot = c_.state.slots[i];
        if (slot.oscillatorFlag)
            slot.oscillator[j].process(bus, bus, n, v.slot);
        else
            slot.player[j].process(bus, bus, n, v.slot);
    }
}

Module* Renderer::voiceFilter(int32_t l) const
{
    if (c_.record.layer[l].filter[kFilterOn] == 0)
        return nullptr;
    return std::atomic_ref<Module*>(c_.state.layers[l].currentFilter).load(std::memory_order_relaxed);
}

void Renderer::flushBatch(int32_t l, int32_t n)
{
    Batch& batch = batches_[l];
    StateVariableFilter::VoiceBus buses[kBatchVoices];
    for (int32_t k = 0; k < batch.count; ++k)
        buses[k] = {{batchBuffer(l, k, 0), batchBuffer(l, k, 1)}, batch.voices[k]->slot};
    renderVoices(l, batch.voices, batch.deferred, buses, batch.count, batch.filter, n);
    batch.count = 0;
}

void Renderer::renderVoices(int32_t l, Voice* const* voices, const uint8_t* deferred,
                            const StateVariableFilter::VoiceBus* buses, int32_t count, Module* filter, int32_t n)
{
    Layer& layer = c_.state.layers[l];
    // Deferred oscillators, slot after slot as each voice would have called them.
    uint8_t anyDeferred = 0;
    for (int32_t k = 0; k < count; ++k)
        anyDeferred |= deferred[k];
    for (int32_t b = 0; anyDeferred != 0; ++b, anyDeferred >>= 1) {
        if ((anyDeferred & 1) == 0)
            continue;
        const uint8_t unit = static_cast<uint8_t>(1u << b); // unitBit(b / 2, b % 2)
        VaOscillator::VoiceBus lanes[kBatchVoices];
        int32_t playing = 0;
        for (int32_t k = 0; k < count; ++k)
            if ((deferred[k] & unit) != 0)
                lanes[playing++] = {{buses[k].channel[0], buses[k].channel[1]}, buses[k].voice};
        c_.state.slots[b / 2].oscillator[b % 2].processVoices(lanes, playing, n);
    }
    if (filter == &layer.svf)
        layer.svf.processVoices(buses, count, n);
    else if (filter)
        for (int32_t k = 0; k < count; ++k) {
            float* channel[2] = {buses[k].channel[0], buses[k].channel[1]};
            filter->process(channel, channel, n, buses[k].voice);
        }
    for (int32_t k = 0; k < count; ++k) {
        float* channel[2] = {buses[k].channel[0], buses[k].channel[1]};
        layer.distortion.process(channel, channel, n, buses[k].voice);
    }
    mixIntoLayer(l, voices, buses, count, n);
}

void Renderer::mixIntoLayer(int32_t l, Voice* const* voices, const StateVariableFilter::VoiceBus* buses, int32_t count,
                            int32_t n)
{
    EngineState& st = c_.state;
    float* bus[2] = {c_.host.workBuffer(2 + 2 * l), c_.host.workBuffer(3 + 2 * l)};
    if (!st.layerSounding[l]) {
        clear(bus, n);
        st.layerSounding[l] = true;
        const LayerSection& ls = c_.record.layer[l];
        for (int32_t j = 0; j < 2; ++j) {
            const InsertSlotSection& slot = ls.insert[j];
            if (slot.header[kInsertOn] != 0 && !c_.features(l).off(FeatureMatrix::Switch(FeatureMatrix::kInsert0 + j)) &&
                hasTail(slot.header[kInsertType]))
                st.layers[l].layerFxTail = static_cast<int32_t>(c_.host.sampleRate());
        }
    }
    mixVoices(l, voices, buses, count, bus, n);
}

// Out of its envelope or stolen: freed once its gain ramp has faded out.
bool Renderer::finished(const Voice& v) const
{
    return v.stolen || !c_.state.layers[v.params->layer].ampEnvelope.isVoiceActive(v.slot);
}

bool Renderer::freeable(const Voice& v) const
{
    return v.params->currentGain[0] < kFreeThreshold && v.params->currentGain[1] < kFreeThreshold;
}

namespace {

// Settled voices waiting to be added into one channel of a layer bus, in voice order.
struct SettledRun {
    const float* source[StateVariableFilter::kGroupVoices];
    float gain[StateVariableFilter::kGroupVoices];
    bool scaled[StateVariableFilter::kGroupVoices]; // false: added unscaled
    int32_t count = 0;

    void push(const float* from, bool times, float by)
    {
        source[count] = from;
        scaled[count] = times;
        gain[count] = by;
        ++count;
    }
};

#if ORVAN_HAVE_SSE2_LANES
// Samples i .. i + 4 Sums - 1 of the run into out; each vector's sum stays in a register
// across the voices.
template <int Sums>
ORVAN_ALWAYS_INLINE inline void addRunBlock(const SettledRun& run, float* out, int32_t i)
{
    using V = Sse2Lanes;
    V sum[Sums];
#pragma GCC unroll 4
    for (int q = 0; q < Sums; ++q)
        sum[q] = V::load(out + i + 4 * q);
    for (int32_t k = 0; k < run.count; ++k) {
        const float* x = run.source[k] + i;
        if (run.scaled[k]) {
            const V g = V::splat(run.gain[k]);
#pragma GCC unroll 4
            for (int q = 0; q < Sums; ++q)
                sum[q] = sum[q] + V::load(x + 4 * q) * g;
        } else {
#pragma GCC unroll 4
            for (int q = 0; q < Sums; ++q)
                sum[q] = sum[q] + V::load(x + 4 * q);
        }
    }
#pragma GCC unroll 4
    for (int q = 0; q < Sums; ++q)
        sum[q].store(out + i + 4 * q);
}
#endif

// out += each source of the run (times its gain where scaled), one after the other: every
// sample receives the additions of mix::add and mix::addScaled in the run's order.
void addRun(SettledRun& run, float* out, int32_t n)
{
    int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
    for (; i + 16 <= n; i += 16)
        addRunBlock<4>(run, out, i);
    switch ((n - i) / 4) {
    case 3: addRunBlock<3>(run, out, i); break;
    case 2: addRunBlock<2>(run, out, i); break;
    case 1: addRunBlock<1>(run, out, i); break;
    default: break;
    }
    i += (n - i) / 4 * 4;
#endif
    for (; i < n; ++i) {
        float sum = out[i];
        for (int32_t k = 0; k < run.count; ++k)
            sum = run.scaled[k] ? sum + run.source[k][i] * run.gain[k] : sum + run.source[k][i];
        out[i] = sum;
    }
    run.count = 0;
}

} // namespace

void Renderer::mixVoices(int32_t l, Voice* const* voices, const StateVariableFilter::VoiceBus* buses, int32_t count,
                         float** bus, int32_t n)
{
    const float c = kGainCoefficient * (44100.0f / std::max(c_.host.sampleRate(), 1.0f));
    // The attack snap: a faster fade-in during the voice's first ticks.
    const float snap = std::clamp(byteUnit(c_.record.layer[l].amp[kAmpAttackSnap]), 0.0f, 1.0f);
    // Settled gains wait in a run per channel; a gliding gain adds its voice in its turn.
    SettledRun runs[2];
    for (int32_t k = 0; k < count; ++k) {
        const Voice& v = *voices[k];
        VoiceParams& p = *v.params;
        float* const* scratch = buses[k].channel;
        auto gliding = [&](int ch) { return !(std::fabs(p.targetGain[ch] - p.currentGain[ch]) < kSnap); };
        auto coefficient = [&](int ch) {
            return p.targetGain[ch] >= p.currentGain[ch] && v.age < 5.0f ? c + snap * (1.0f - c) : c;
        };
        if (gliding(0) && gliding(1) && coefficient(0) == coefficient(1)) {
            addRun(runs[0], bus[0], n);
            addRun(runs[1], bus[1], n);
            mix::addGlidingPair(scratch[0], scratch[1], bus[0], bus[1], n, p.currentGain[0], p.currentGain[1],
                                p.targetGain[0], p.targetGain[1], coefficient(0));
            continue;
        }
        for (int ch = 0; ch < 2; ++ch) {
            const float target = p.targetGain[ch];
            if (!gliding(ch)) {
                if (std::fabs(1.0f - target) < kSnap)
                    runs[ch].push(scratch[ch], false, 1.0f);
                else if (target >= kSnap)
                    runs[ch].push(scratch[ch], true, target);
                p.currentGain[ch] = target;
            } else {
                addRun(runs[ch], bus[ch], n);
                mix::addGliding(scratch[ch], bus[ch], n, p.currentGain[ch], target, coefficient(ch));
            }
        }
    }
    addRun(runs[0], bus[0], n);
    addRun(runs[1], bus[1], n);
}

void Renderer::render(float** output, int32_t n)
{
    if (n <= 0 || !output || !output[0])
        return;
    EngineState& st = c_.state;
    VoicePool& pool = c_.host.voicePool();
    float* scratch[2] = {c_.host.workBuffer(0), c_.host.workBuffer(1)};
    for (int32_t l = 0; l < EngineState::kLayers; ++l)
        st.layerSounding[l] = false;

    if (pool.activeCount() > 0) {
        const int8_t chosen = boundByte(c_.record.bank.renderQuality);
        const int32_t quality = c_.host.ultraQualityExport() ? 4 : kQualityTable[clampedIndex(chosen, 3)];
        for (OscillatorSlot& slot : st.slots)
            for (SamplePlayer& player : slot.player)
                player.setQuality(quality);
        planLayers();
    }

    // Voices are visited in list order; a freed voice's place is taken by the last one, which
    // is visited next. Within a layer, voices reach its bus in that order, batched or not, and
    // units that draw random numbers run in that order too.
    const bool batching = n <= kBatchFrames;
    if (batching)
        batchStride_ = (n + 3) & ~3;
    for (int32_t i = 0; i < pool.activeCount();) {
        Voice& v = *pool.active(i);
        if (v.age == 0.0f) {
            ++i;
            continue;
        }
        const int32_t l = v.params->layer;
        Module* filter = voiceFilter(l);
        SourceCalls calls;
        if (!planSources(v, calls)) {
            pool.release(&v); // the voice that takes its place is next
            continue;
        }
        const bool done = finished(v);
        if (batching) {
            Batch& batch = batches_[l];
            if (batch.count > 0 && batch.filter != filter)
                flushBatch(l, n);
            batch.filter = filter;
            float* bus[2] = {batchBuffer(l, batch.count, 0), batchBuffer(l, batch.count, 1)};
            std::memset(bus[0], 0, static_cast<size_t>(2 * batchStride_) * sizeof(float));
            if (calls.anyRandom)
                runSources(v, calls.units, bus, n);
            batch.voices[batch.count] = &v;
            batch.deferred[batch.count] = calls.anyRandom ? 0 : calls.units;
            ++batch.count;
            // A voice that may be freed is mixed at once: whether it is decides which voice
            // comes next.
            if (batch.count < kBatchVoices && !done) {
                ++i;
                continue;
            }
            flushBatch(l, n);
        } else {
            // Longer than a batch buffer: the voice alone, every source at once.
            clear(scratch, n);
            runSources(v, calls.units, scratch, n);
            const StateVariableFilter::VoiceBus bus = {{scratch[0], scratch[1]}, v.slot};
            Voice* const alone = &v;
            const uint8_t nothingDeferred = 0;
            renderVoices(l, &alone, &nothingDeferred, &bus, 1, filter, n);
        }
        if (done && freeable(v)) {
            pool.release(&v);
            continue;
        }
        ++i;
    }
    for (int32_t l = 0; l < EngineState::kLayers; ++l)
        if (batches_[l].count > 0)
            flushBatch(l, n);

    bool layersActive = false;
    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        runLayer(l, output, n);
        layersActive = layersActive || st.layerSounding[l] || st.layers[l].delayActive != 0;
    }
    runMasterInserts(output, n, layersActive);
    if (boundByte(c_.record.tranceGate[kGateOn]) != 0 && output[1])
        UnitCalls::applyTranceGate(c_, st.master.tranceGate, c_.record.tranceGate, output, n);
}

// --- layer chains ---------------------------------------------------------------------------

bool Renderer::layerGateOn(int32_t l) const
{
    return c_.record.layer[l].tranceGate[kGateOn] != 0 && !c_.features(l).off(FeatureMatrix::kTranceGate) &&
           boundByte(c_.record.tranceGate[kGateOn]) == 0;
}

void Renderer::runLayer(int32_t l, float** output, int32_t n)
{
    EngineState& st = c_.state;
    Layer& layer = st.layers[l];
    const LayerSection& ls = c_.record.layer[l];
    const FeatureMatrix features = c_.features(l);
    float* bus[2] = {c_.host.workBuffer(2 + 2 * l), c_.host.workBuffer(3 + 2 * l)};
    bool& sounding = st.layerSounding[l];

    if (layer.layerFxTail > 0) {
        if (!sounding) {
            clear(bus, n);
            sounding = true;
        }
        layer.layerFxTail -= n;
    }

    bool gated = false;
    if (sounding) {
        if (ls.bb[kBandOn] != 0)
            layer.bandShaper.process(bus, bus, n, 0);
        layer.equalizer.process(bus, bus, n, 0);
        for (int32_t j = 0; j < 2; ++j) {
            const InsertSlotSection& slot = ls.insert[j];
            if (slot.header[kInsertOn] == 0 || features.off(FeatureMatrix::Switch(FeatureMatrix::kInsert0 + j)))
                continue;
            const EffectType type = effectTypeFor(slot.header[kInsertType]);
            Module* unit = layer.insert[j].unitFor(type);
            if (!unit)
                continue;
            if (type == EffectType::kDegrader || type == EffectType::kDistortion)
                unit->setParameter(2, clamp01(clamp01(layer.lfoFxMod[j]) +
                                              byteUnit(slot.params[static_cast<int>(type)][kEffectValue1])));
            unit->process(bus, bus, n, 0);
        }
        if (layerGateOn(l)) {
            UnitCalls::applyTranceGate(c_, layer.tranceGate, ls.tranceGate, bus, n);
            gated = true;
        }
    }

    const int8_t* dly = ls.delay;
    if (dly[kDelayOn] != 0 && !features.off(FeatureMatrix::kDelay) && c_.record.masterDelay[kDelayOn] == 0) {
        // A silent layer's bus holds an older block: the delay rings on silence instead.
        if (!sounding)
            clear(bus, n);
        const ModDestinations& mod = st.mod;
        if (layer.delayActive != 0) {
            setDelaySettings(layer.delay, dly, mod);
            layer.delay.process(bus, bus, n, 0);
        }
        if (audibleLength(bus, n) != 0) {
            layer.delayActive = 1;
            layer.delaySilence = 0;
        } else {
            layer.delaySilence = layer.delaySilence < EngineState::kLongSilence ? layer.delaySilence + n : layer.delaySilence;
            layer.delayActive = layer.delaySilence < layer.delay.lineLength() ? 1 : 0;
        }
    } else {
        layer.delayActive = 0;
        layer.delaySilence = 0;
    }

    if ((sounding || layer.delayActive != 0) && c_.host.loadErrorCount() == 0)
        add(output, bus, n);
    // A gate that did not run on a silent layer still keeps its steps and ramps moving.
    if (layerGateOn(l) && !gated)
        UnitCalls::applyTranceGate(c_, layer.tranceGate, ls.tranceGate, bus, n);
}

// --- master chain ---------------------------------------------------------------------------

void Renderer::runMasterInserts(float** output, int32_t n, bool layersActive)
{
    EngineState& st = c_.state;
    if (!output[1])
        return;
    if (layersActive) {
        for (const InsertSlotSection& slot : c_.record.masterInsert)
            if (boundByte(slot.header[kInsertOn]) != 0 && hasTail(boundByte(slot.header[kInsertType])))
                st.masterFxTail = static_cast<int32_t>(c_.host.sampleRate());
    } else if (st.masterFxTail <= 0) {
        return;
    }
    st.masterFxTail -= n;
    const ModDestinations& mod = st.mod;
    for (int32_t s = 0; s < 2; ++s) {
        const InsertSlotSection& slot = c_.record.masterInsert[s];
        const auto header = boundSection(slot.header);
        if (header[kInsertOn] == 0)
            continue;
        const EffectType type = effectTypeFor(header[kInsertType]);
        Module* unit = st.master.insert[s].unitFor(type);
        if (!unit)
            continue;
        const int t = static_cast<int>(type);
        const auto block = boundSection(slot.params[t]);
        if (t <= kLastDryWetType)
            unit->setDryWet(gainOrZero(clamp01(byteUnit(block[kEffectDry]) + mod[kMasterDryWetDestinations[s][0]])),
                            gainOrZero(clamp01(byteUnit(block[kEffectWet]) + mod[kMasterDryWetDestinations[s][1]])));
        for (const ModulatedInsertParam& m : kMasterModulatedParams) {
            if (m.type != type)
                continue;
            const float x = byteUnit(block[m.byte]) + mod[m.destination[s]];
            unit->setParameter(m.parameter, m.bipolar ? bipolar(x) : clamp01(x));
        }
        unit->process(output, output, n, 0);
    }
}

void Renderer::runMasterFilter(float** output, int32_t n)
{
    const auto flt = boundSection(c_.record.masterFilter);
    if (flt[kMasterFilterOn] == 0 || c_.moduleOff(kModuleMasterFilter))
        return;
    const ModDestinations& mod = c_.state.mod;
    LadderFilter& f = c_.state.master.filter;
    const float cutoff = byteUnit(flt[kMasterFilterCutoff]) + mod[dest::kMasterCutoff];
    const float resonance = byteUnit(flt[kMasterFilterResonance]) + mod[dest::kMasterResonance];
    f.setParameter(LadderFilter::kCutoff, clamp01(cutoff));
    f.setParameter(LadderFilter::kResonance, clamp01(resonance));
    f.process(output, output, n, 0);
}

void Renderer::runOutputEqualizer(float** output, int32_t n)
{
    const ModDestinations& mod = c_.state.mod;
    Equalizer& eq = c_.state.master.outputEq;
    for (int32_t k = 0; k < 4; ++k) {
        const EqBandSection& band = c_.record.outputEq[k];
        const int32_t d = dest::kOutputEqFirst + 3 * k;
        const float m = mod[d]; // squared: its sign is lost
        eq.setParameter(1 + 5 * k, static_cast<float>(boundByte(band.bytes[0])));
        eq.setParameter(2 + 5 * k, static_cast<float>(boundByte(band.bytes[1])));
        eq.setParameter(3 + 5 * k, std::clamp(m * m + static_cast<float>(boundShort(band.values[0])) / 22050.0f,
                                              20.0f / 22050.0f, 18000.0f / 22050.0f));
        eq.setParameter(4 + 5 * k,
                        std::clamp(static_cast<float>(boundShort(band.values[2])) / 127.0f + mod[d + 1], 0.0f, 8.0f));
        eq.setParameter(5 + 5 * k, clamp01(eqGainUnit(boundShort(band.values[1])) + mod[d + 2]));
    }
    eq.process(output, output, n, 0);
}

int32_t Renderer::runMasterDelay(float** output, int32_t n)
{
    const auto dly = boundSection(c_.record.masterDelay);
    if (dly[kDelayOn] == 0 || c_.moduleOff(kModuleMasterDelay))
        return 0;
    const ModDestinations& mod = c_.state.mod;
    Delay& d = c_.state.master.delay;
    d.setAuxFlag(true);
    setDelaySettings(d, dly.data(), mod);
    if (d.tempo() != c_.tempo())
        d.setTempo(c_.tempo());
    d.process(output, output, n, 0);
    return d.lineLength();
}

int32_t Renderer::runReverb(float** output, int32_t n)
{
    const auto rev = boundSection(c_.record.reverb);
    if (rev[kReverbOn] == 0 || c_.moduleOff(kModuleReverb))
        return 0;
    const ModDestinations& mod = c_.state.mod;
    Reverb& r = c_.state.master.reverb;
    auto squared = [](float x) { return x * x; };
    r.setMix(clamp01(byteUnit(rev[kReverbMix]) + mod[dest::kReverbMix]));
    r.setParameter(Reverb::kDecay, squared(clamp01(byteUnit(rev[kReverbDecay]) + mod[dest::kReverbDecay])));
    r.setParameter(Reverb::kModulation, clamp01(byteUnit(rev[kReverbModulation]) + mod[dest::kReverbModulation]));
    r.setParameter(Reverb::kLowCut, squared(clamp01(byteUnit(rev[kReverbLowCut]) + mod[dest::kReverbLowCut])));
    r.setParameter(Reverb::kHighCut, squared(clamp01(byteUnit(rev[kReverbHighCut]) + mod[dest::kReverbHighCut])));
    r.process(output, output, n, 0);
    // The chain keeps running through the pre-delay (0..1, read as seconds); the decay itself
    // keeps the output audible.
    const float preDelay = std::clamp(r.value(Reverb::kPreDelay), 0.0f, 1.0f);
    return static_cast<int32_t>(preDelay * c_.host.sampleRate() * 1.05f);
}

// Audible output or a tail still running keeps the chain going; a silent output stops it once
// the tail (delay line, reverb pre-delay) has passed.
void Renderer::updateMasterActivity(float** output, int32_t n, int32_t tail)
{
    EngineState& st = c_.state;
    st.masterActive = audibleLength(output, n) != 0 ? 1 : 0;
    if (tail == 0)
        return;
    if (st.masterActive != 0) {
        st.masterSilence = 0;
        return;
    }
    if (st.masterSilence < EngineState::kLongSilence)
        st.masterSilence += n;
    st.masterActive = st.masterSilence < tail + n ? 1 : 0;
}

void Renderer::postRender(float** output, int32_t n)
{
    if (n <= 0 || !output || !output[0] || !output[1])
        return;
    EngineState& st = c_.state;
    if (audibleLength(output, n) != 0 || st.masterActive != 0) {
        runMasterFilter(output, n);
        runOutputEqualizer(output, n);
        c_.host.removeDc(output, n);
        int32_t tail = runMasterDelay(output, n);
        tail += runReverb(output, n);
        st.master.limiter.process(output, output, n, 0);
        updateMasterActivity(output, n, tail);
    } else {
        st.master.delay.setAuxFlag(false);
    }

    c_.host.feedAnalyser(output, n);

    const ChannelState* ch = st.modChannel;
    const float volume = static_cast<float>(boundByte(c_.record.prop.outputVolume)) * 2.0f / 127.0f;
    const float cc = ch ? ch->controllers[7] * ch->controllers[11] : 1.0f;
    const float step = std::ldexp(1.0f, boundByte(c_.record.bank.outputGainStep) & 31);
    c_.host.setOutputGainTarget(volume * volume * cc * 0.5f * step);
}

} // namespace orvan
