/*
 * Computes the control-rate values that the synth's units work with, once per tick. Matrix,
 * modifiers, arpeggiators, bend and global LFOs run first and leave their results in the engine
 * state and in members; then each active voice turns them into pitch, filter values and gain
 * targets. Layer and slot values are prepared lazily by the first voice that needs them in a tick,
 * and velocity weights and pan gains are kept per voice until their inputs change. The order in
 * tick() matters, since later steps read what earlier ones wrote.
 */
#include "engine/synth/ControlTick.h"

#include "engine/synth/ArpStepper.h"
#include "engine/preset/PresetBytes.h"
#include "engine/synth/BoundBytes.h"
#include "plugin/model/ChannelState.h"
#include "plugin/model/Voice.h"
#include "plugin/model/VoicePool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace orvan {

namespace {

using namespace preset;

constexpr float kBendFollowStep = 0.1f; // semitones per tick
constexpr float kHalfPi = 1.5707963f;
// The oscillator's step is half the note's frequency (a waveform note sounds one octave
// low); its notes are raised by an octave so that a key sounds at its own pitch.
constexpr float kOscillatorOctave = 12.0f;

// The record routes somewhere: one of its eight routing bytes is not 0.
bool lfoInUse(const int8_t* lfo)
{
    // The bytes are tested as one word, so they must be adjacent and exactly eight; the assertion
    // stops the build if the layout changes. memcpy is used because the record need not be aligned
    // for a 64-bit read.
    static_assert(kLfoToInsert1 - kLfoToCutoff + 1 == sizeof(uint64_t));
    uint64_t routing;
    std::memcpy(&routing, lfo + kLfoToCutoff, sizeof routing);
    return routing != 0;
}

// cos and sin of x * pi/2 for x in 0..1, accurate to single precision.
void panGains(float x, float& left, float& right)
{
    // Polynomials in the squared angle stand in for the library calls. The gains keep constant
    // power: x = 0 gives left 1 and right 0, x = 0.5 gives about 0.707 on both sides. Outside 0..1
    // the approximation drifts, so callers clamp first.
    const float a = x * kHalfPi;
    const float b = a * a;
    right = a * (1.0f + b * (-0.16666667f + b * (0.008333332f + b * (-0.000198409f + b * (2.7526e-06f + b * -2.39e-08f)))));
    left = 1.0f + b * (-0.5f + b * (0.04166664f + b * (-0.0013888397f + b * (2.47609e-05f + b * -2.605e-07f))));
}

} // namespace

void ControlTick::tick(int32_t samples)
{
    // Runs before the steps that read c_.state.mod.
    matrix_.update();
    updateModifiers();
    // Before the voice loop, so that notes the arpeggiators start or release take effect in this
    // tick and the shared arpeggiator LFO outputs are ready for the voices.
    runArpeggiators();
    updateBendAndVibrato();
    runGlobalLfos();
    // After bend and vibrato, whose sum it stores, and before any voice, because it marks the
    // layer and slot values as stale.
    prepareVoiceValues();

    VoicePool& pool = c_.host.voicePool();
    for (int32_t i = 0; i < pool.activeCount(); ++i)
        tickVoice(*pool.active(i), samples);

    const int32_t elapsed = c_.host.elapsedSamples();
    const float tempo = c_.tempo();
    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        Layer& layer = c_.state.layers[l];
        // Set after the voices have stepped these LFOs, so the value serves the next tick's steps;
        // the global LFOs get theirs just before their own step.
        for (Lfo& lfo : layer.lfo)
            lfo.setElapsedSamples(elapsed);
        UnitCalls::advanceTranceGate(c_, layer.tranceGate, c_.record.layer[l].tranceGate);
        // The delay is only told about a tempo that differs from the one it has.
        if (layer.delay.tempo() != tempo)
            layer.delay.setTempo(tempo);
    }
    UnitCalls::advanceTranceGate(c_, c_.state.master.tranceGate, c_.record.tranceGate);
}

// Applies the preset-wide filter and amp modifiers to each layer's own bytes. Cutoff, resonance
// and envelope amount go to layerTick, where tickVoice picks them up; the envelope times and
// sustain levels go straight into the layer's envelopes.
void ControlTick::updateModifiers()
{
    const ModDestinations& mod = c_.state.mod;
    // Copied once, so a host write during the tick cannot give two layers different modifier
    // amounts.
    const auto fm = boundSection(c_.record.filterModifier);
    const auto am = boundSection(c_.record.ampModifier);
    const bool filterActive = c_.filterModifierActive();
    const bool ampActive = c_.ampModifierActive();
    // A modifier's amounts are the same for every layer, and unused while it is off.
    auto amount = [&](bool active, int8_t byte, int d) { return active ? modifierAmount(byte, mod[d]) : 0; };
    const int32_t cutoffAmount = amount(filterActive, fm[kFilterModCutoff], dest::kCutoff);
    const int32_t resonanceAmount = amount(filterActive, fm[kFilterModResonance], dest::kResonance);
    const int32_t envAmount = amount(filterActive, fm[kFilterModEnvAmount], dest::kFilterEnvAmount);
    const int32_t filterEnvAmounts[4] = {
        amount(filterActive, fm[kFilterModAttack], dest::kFilterEnvAttack),
        amount(filterActive, fm[kFilterModDecay], dest::kFilterEnvDecay),
        amount(filterActive, fm[kFilterModSustain], dest::kFilterEnvSustain),
        amount(filterActive, fm[kFilterModRelease], dest::kFilterEnvRelease),
    };
    const int32_t ampEnvAmounts[4] = {
        amount(ampActive, am[kAmpModAttack], dest::kAmpAttack),
        amount(ampActive, am[kAmpModDecay], dest::kAmpDecay),
        amount(ampActive, am[kAmpModSustain], dest::kAmpSustain),
        amount(ampActive, am[kAmpModRelease], dest::kAmpRelease),
    };
    // This table, the two byte tables and the two amount arrays are read with the same index k, so
    // all must stay in the order attack, decay, sustain, release.
    constexpr int32_t kEnvelopeParameters[4] = {Envelope::kAttack, Envelope::kDecay, Envelope::kSustain,
                                                Envelope::kRelease};
    constexpr int kAmpBytes[4] = {kAmpAttack, kAmpDecay, kAmpSustain, kAmpRelease};
    constexpr int kFilterEnvBytes[4] = {kFilterEnvAttack, kFilterEnvDecay, kFilterEnvSustain, kFilterEnvRelease};
    // Most ticks change no envelope parameter: a value stored already, to the bit, is not
    // written again.
    auto set = [](Envelope& e, int32_t index, float x) {
        // Comparing bits instead of values means that 0 and -0 count as different and an identical
        // NaN counts as unchanged.
        if (std::bit_cast<uint32_t>(e.value(index)) != std::bit_cast<uint32_t>(x))
            e.setParameter(index, x);
    };

    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        const LayerSection& ls = c_.record.layer[l];
        Layer& layer = c_.state.layers[l];
        EngineState::LayerTick& t = c_.state.layerTick[l];
        // Each layer owns two neighbouring matrix destinations, cutoff then resonance: layer 1
        // reads offsets 2 and 3. They are added after the modifier, and the sum is clamped to
        // 0..1.
        t.cutoff = clamp01(modify(byteUnit(ls.filter[kFilterCutoff]), cutoffAmount, filterActive) +
                           mod[dest::kLayerCutoffFirst + 2 * l]);
        t.resonance = clamp01(modify(byteUnit(ls.filter[kFilterResonance]), resonanceAmount, filterActive) +
                              mod[dest::kLayerCutoffFirst + 2 * l + 1]);
        t.envAmount = modify(byteUnit(ls.filter[kFilterEnvAmount]), envAmount, filterActive);
        for (int32_t k = 0; k < 4; ++k)
            set(layer.ampEnvelope, kEnvelopeParameters[k], modify(byteUnit(ls.amp[kAmpBytes[k]]), ampEnvAmounts[k], ampActive));
        for (int32_t k = 0; k < 4; ++k)
            set(layer.filterEnvelope, kEnvelopeParameters[k],
                modify(byteUnit(ls.filter[kFilterEnvBytes[k]]), filterEnvAmounts[k], filterActive));
    }
}

// Starts, stops and steps the arpeggiator of each playable layer. The clock's running flag
// remembers the previous tick, so a record that appears or disappears resets the notes once, at
// the change, and not on every tick.
void ControlTick::runArpeggiators()
{
    bool displayChosen = false;
    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        const LayerSection& ls = c_.record.layer[l];
        Layer& layer = c_.state.layers[l];
        if (boundByte(ls.prop[kLayerPlayable]) == 0 || c_.features(l).off(FeatureMatrix::kLayer))
            continue;
        const int8_t* arp = c_.arpRecord(l);
        if (!arp) {
            // The arpeggiator has just been switched off: resetting the notes here keeps those it
            // started from being left behind.
            if (layer.arpClock.running()) {
                layer.arpClock.setRunning(false);
                resetNotes_(owner_, true);
            }
            continue;
        }
        if (!layer.arpClock.running()) {
            layer.arpClock.setRunning(true);
            // The pattern goes back to its start before the first step below, so switching on does
            // not resume an old position.
            layer.arpeggiator.restart();
            resetNotes_(owner_, true);
        }
        stepArpeggiator(c_, notes_, l, arp);
        // The first layer in index order with an arpeggiator in use is displayed; if none has one,
        // the earlier choice stays.
        if (!displayChosen) {
            c_.state.arpDisplayLayer = l;
            displayChosen = true;
        }
        // Instances 1 and 3 belong to the layer and advance once per tick on voice 0. This follows
        // the arpeggiator step, which may have restarted them, and tickVoice reads the stored
        // output instead of stepping them again.
        for (int32_t j = 0; j < 2; ++j)
            if (lfoInUse(ls.lfo[j]))
                arpLfo_[l][j] = layerLfo(layer, ls.lfo[j], 2 * j + 1, 0);
    }
}

// Advances one LFO instance for one voice and returns its depth-scaled output in two forms. With a
// value of -0.5 and a depth of 0.8, bipolar is -0.4 and unipolar is 0.2.
ControlTick::LfoOutput ControlTick::layerLfo(Layer& layer, const int8_t* lfo, int32_t index, int32_t voice)
{
    layer.rateFade[index].tick(voice);
    layer.depthFade[index].tick(voice);
    const float rate = clamp01(byteUnit(lfo[kLfoRate]) + byteUnit(lfo[kLfoRateFadeAmount]) * layer.rateFade[index].level(voice));
    // The rate parameter has no voice index although the fade level does, so it must be set right
    // before this voice's tick.
    layer.lfo[index].setParameter(0, rate);
    layer.lfo[index].tick(voice);
    const float depth =
        clamp01(byteUnit(lfo[kLfoDepth]) + byteUnit(lfo[kLfoDepthFadeAmount]) * layer.depthFade[index].level(voice));
    const float v = layer.lfo[index].value(voice);
    return {v * depth, (v + 1.0f) * 0.5f * depth};
}

void ControlTick::updateBendAndVibrato()
{
    MasterSection& m = c_.state.master;
    const float target = c_.state.mod[dest::kPitch] * 12.0f + m.bendAmount;
    // Limits the pitch change per tick to avoid audible jumps: a move of 2 semitones takes 20
    // ticks. The matrix part of the target spans 12 semitones per unit.
    m.bendFollower += std::clamp(target - m.bendFollower, -kBendFollowStep, kBendFollowStep);

    const auto vib = boundSection(c_.record.vibrato);
    // Cleared before the early return, so switching the source off removes the last vibrato value
    // from the pitch.
    c_.state.vibrato = 0.0f;
    if (vib[kVibratoSource] == 0)
        return;
    // A speed byte of 127 gives 0.5, so the byte reaches half of the parameter's 0..1 range.
    m.vibrato.setParameter(0, static_cast<float>(vib[kVibratoSpeed]) / 254.0f);
    m.vibrato.tick(0);
    const ChannelState* ch = c_.state.modChannel;
    // Squaring gives finer control at the low end: a wheel at 0.5 yields 0.25. Without a
    // modulation channel, wheel and pressure are 0.
    const float wheel = ch ? ch->controllers[1] * ch->controllers[1] : 0.0f;
    const float pressure = ch ? ch->pressure : 0.0f;
    float amount = 0.0f;
    switch (vib[kVibratoSource]) {
    case 1: amount = wheel; break;
    case 2: amount = pressure; break;
    case 3: amount = clamp01(wheel + pressure); break;
    default: break;
    }
    // In semitones, as it is added to the bend: an LFO value of 1 with depth and amount at 1
    // raises the pitch by 3.
    c_.state.vibrato = m.vibrato.value(0) * byteUnit(vib[kVibratoDepth]) * amount * 3.0f;
}

void ControlTick::runGlobalLfos()
{
    for (int32_t n = 0; n < 2; ++n) {
        const auto g = boundSection(c_.record.globalLfo[n]);
        Lfo& lfo = c_.state.master.globalLfo[n];
        lfo.setElapsedSamples(c_.host.elapsedSamples());
        const float mod = c_.state.mod[dest::kGlobalLfo1Rate + n];
        if (g[kGlobalLfoMode] != 0) {
            // Parameter 1 selects the synced mode and thereby how parameter 0 is understood. A
            // synced speed of 23 maps to 1, a free speed of 127 to 0.5; the matrix offset is added
            // before clamping in both modes.
            lfo.setParameter(1, 1.0f);
            lfo.setParameter(0, clamp01(static_cast<float>(g[kGlobalLfoSyncedSpeed]) / 23.0f + mod));
        } else {
            lfo.setParameter(1, 0.0f);
            lfo.setParameter(0, clamp01(static_cast<float>(g[kGlobalLfoSpeed]) / 254.0f + mod));
        }
        lfo.tick(0);
    }
}

void ControlTick::prepareVoiceValues()
{
    const EngineState& st = c_.state;
    bend_ = st.master.bendFollower + st.vibrato;
    // Takes 10 off a voice's spikeTime per second at any tick rate, so a spikeTime of 1 lasts a
    // tenth of a second.
    spikeStep_ = 10.0f / c_.host.ticksPerSecond();
    panAmount_ = modifierAmount(boundByte(c_.record.ampModifier[kAmpModPan]), st.mod[dest::kPan] * 2.0f);
    ampActive_ = c_.ampModifierActive();
    presetVolume_ = byteUnit(boundByte(c_.record.prop.presetVolume));
    presetVelocity_ = VelocitySensitivity::of(byteUnit(boundByte(c_.record.prop.velocityToVolume)));
    // The layers and slots are prepared at their first voice: most ticks play few of them.
    for (LayerValues& t : layerValues_)
        t.prepared = false;
    for (SlotValues& t : slotValues_)
        t.prepared = false;
}

// Reads a layer's bytes once per tick for all its voices. It depends on the pan amount and preset
// values stored by prepareVoiceValues.
void ControlTick::prepareLayer(int32_t l)
{
    EngineState& st = c_.state;
    const ModDestinations& mod = st.mod;
    const LayerSection& ls = c_.record.layer[l];
    LayerValues& t = layerValues_[l];
    t.prepared = true;
    t.gliding = c_.portamentoRecord(l) != nullptr;
    const bool arpRunning = st.layers[l].arpClock.running();
    for (int32_t j = 0; j < 2; ++j) {
        const int8_t* lfo = ls.lfo[j];
        t.lfoUsed[j] = lfoInUse(lfo);
        // With trigger mode 2 and a running arpeggiator the voices share the layer's LFO output;
        // otherwise each voice steps its own instance.
        t.arpLfo[j] = arpRunning && lfo[kLfoTrigger] == 2;
        // Squared so that small settings move the pan gently: 0.5 becomes 0.25.
        const float toPan = byteUnit(lfo[kLfoToPan]);
        t.lfo[j] = {byteUnit(lfo[kLfoToPitch]), byteUnit(lfo[kLfoToShape]), byteUnit(lfo[kLfoToInsert0]),
                    byteUnit(lfo[kLfoToInsert1]), byteUnit(lfo[kLfoToVolume]), toPan * toPan,
                    byteUnit(lfo[kLfoToCutoff]), byteUnit(lfo[kLfoToResonance])};
    }
    t.anyLfo = t.lfoUsed[0] || t.lfoUsed[1];
    // tickVoice writes these only for layers with an LFO in use, so the last values would stay in
    // the effects if they were not zeroed here.
    if (!t.anyLfo)
        st.layers[l].lfoFxMod[0] = st.layers[l].lfoFxMod[1] = 0.0f;
    t.slotCount = 0;
    // Lists the assigned slots without gaps, so the per-voice loop does not test the empty ones.
    for (int32_t i = 0; i < EngineState::kSlots; ++i)
        if (ls.srcs[i] != 0)
            t.slots[t.slotCount++] = i;
    // Matrix modulation of either sign lowers the level, equally for each layer. With full preset
    // volume and no modulation, a volume of 0.5 gives 1 after squaring, and a volume of 1 gives 4.
    const float base = byteUnit(ls.amp[kAmpVolume]) * 2.0f * (1.0f - std::fabs(mod[dest::kLayerLevel])) * presetVolume_;
    t.level = base * base;
    t.pan = modify(byteUnit(ls.amp[kAmpPan]), panAmount_, ampActive_);
    t.filterOn = ls.filter[kFilterOn] != 0;
    const LayerValues::Weights weights = {
        VelocitySensitivity::of(byteUnit(ls.amp[kAmpVelocity])),
        presetVelocity_,
        VelocitySensitivity::of(byteUnit(ls.filter[kFilterVelocityToCutoff])),
        VelocitySensitivity::of(byteUnit(ls.filter[kFilterVelocityToResonance])),
        VelocitySensitivity::of(byteUnit(ls.filter[kFilterVelocityToEnvAmount])),
        static_cast<float>(ls.filter[kFilterKeyTracking]),
    };
    // A changed weight gets a new generation number, which makes the voices recompute their stored
    // weights. Zero means never prepared. The layers draw from one counter, so a voice entry
    // reused by another layer cannot match by accident.
    if (t.generation == 0 || std::memcmp(&weights, &t.weights, sizeof weights) != 0) {
        t.weights = weights;
        t.generation = ++generations_;
    }
    t.drive = clamp01(byteUnit(ls.filter[kFilterDrive]) + mod[dest::kVoiceFilterDrive]);
    // Loaded once, so the checks and all of this tick's voices use the same filter. Fewer than
    // three parameters counts as no filter, because tickVoice writes three values.
    Module* filter = std::atomic_ref<Module*>(st.layers[l].currentFilter).load(std::memory_order_relaxed);
    t.filter = filter && filter->parameterCount() >= 3 ? filter : nullptr;
}

void ControlTick::prepareSlot(int32_t i)
{
    const ModDestinations& mod = c_.state.mod;
    // The eight bytes read here, not the whole section.
    auto osc = [&](int b) { return boundByte(c_.record.osc[i][b]); };
    SlotValues& t = slotValues_[i];
    t.prepared = true;
    t.tracking = static_cast<float>(osc(kOscKeyTracking)) * 0.01f;
    // Semitones plus hundredths: a transpose of 12 with a detune of 50 gives 12.5.
    t.offset = static_cast<float>(osc(kOscTranspose)) + static_cast<float>(osc(kOscDetune)) * 0.01f;
    // Each slot owns three neighbouring matrix destinations: volume, pan and octave-up volume.
    // Slot 2 reads offsets 6, 7 and 8.
    t.volume[0] = clamp01(byteUnit(osc(kOscVolume)) + mod[dest::kSlotFirst + 3 * i]);
    t.pan = clamp01(byteUnit(osc(kOscPan)) + mod[dest::kSlotFirst + 3 * i + 1]);
    t.volume[1] = clamp01(byteUnit(osc(kOscOctaveUpVolume)) + mod[dest::kSlotFirst + 3 * i + 2]);
    t.value60 = byteUnit(osc(kOscPlayerValue60));
    t.units = osc(kOscOctaveUp) != 0 ? 2 : 1;
    t.oscillator = c_.state.slots[i].oscillatorFlag;
}

// Sends one voice's pitch and gains to the slots it plays. Parameters common to a slot's voices
// are set only by the first voice that reaches the slot in a tick.
void ControlTick::setSlotValues(Voice& v, const LayerValues& lv, float lfoPitch, float shape)
{
    const VoiceParams& p = *v.params;
    const int32_t vs = v.slot;
    for (int32_t n = 0; n < lv.slotCount; ++n) {
        const int32_t i = lv.slots[n];
        // A zero mask means that this voice does not play the slot.
        if (p.pickMask[i] == 0)
            continue;
        OscillatorSlot& slot = c_.state.slots[i];
        SlotValues& sv = slotValues_[i];
        // The slot's units take their parameters from its first voice in the tick.
        const bool setParameters = !sv.prepared;
        if (setParameters)
            prepareSlot(i);
        const float offset = sv.offset + lfoPitch;
        // Key tracking pivots on note 60: at 0.5, key 72 sounds at 66. Bend and vibrato lie inside
        // the tracked part, while detune, transpose and LFO pitch apply in full.
        const float pitch = 60.0f + sv.tracking * (v.pitch - 60.0f + bend_) + p.detune[i][0] + offset;
        // Subtracting 48 instead of 60 raises the note by an octave scaled by the tracking: key 60
        // gives 72 at full tracking, but stays at 60 with none.
        auto octavePitch = [&] { return 60.0f + sv.tracking * (v.pitch - 48.0f + bend_) + offset + p.detune[i][1]; };
        // Unit 0 plays the slot, unit 1 its octave-up double.
        if (sv.oscillator) {
            auto play = [&](int32_t j, float note) {
                VaOscillator& o = slot.oscillator[j];
                o.setVoicePitch(note + kOscillatorOctave, vs);
                if (setParameters) {
                    o.setParameter(VaOscillator::kGain, sv.volume[j]);
                    o.setParameter(VaOscillator::kPan, sv.pan);
                    o.setParameter(VaOscillator::kDistortion, sv.value60);
                }
                o.setVoiceValue(VaOscillator::kVoiceGain, p.gain[i][j], vs);
                // The LFOs' shape amount goes only to waveform oscillators; the sample branch does
                // not use it.
                o.setVoiceValue(VaOscillator::kMorphOffset, shape, vs);
            };
            play(0, pitch);
            if (sv.units > 1)
                play(1, octavePitch());
        } else {
            auto play = [&](int32_t j, float note) {
                SamplePlayer& s = slot.player[j];
                s.setVoicePitch(note, vs);
                if (setParameters) {
                    s.setParameter(SamplePlayer::kGain, sv.volume[j]);
                    s.setParameter(SamplePlayer::kPan, sv.pan);
                    s.setParameter(SamplePlayer::kDistortion, sv.value60);
                }
                s.setVoiceValue(SamplePlayer::kVoiceGain, p.gain[i][j], vs);
            };
            play(0, pitch);
            if (sv.units > 1)
                play(1, octavePitch());
        }
    }
}

void ControlTick::weigh(VoiceWeights& w, const LayerValues& lv, float velocity, int32_t note)
{
    const LayerValues::Weights& k = lv.weights;
    w.generation = lv.generation;
    // Velocity and note are stored along with the results because tickVoice compares them to
    // decide whether the entry is still valid.
    w.velocity = velocity;
    w.note = note;
    w.level = k.amp.at(velocity) * k.preset.at(velocity);
    w.cutoff = k.cutoff.at(velocity);
    w.resonance = k.resonance.at(velocity);
    w.amount = k.amount.at(velocity);
    // Key tracking pivots on note 64, where the term is 0. Note 96 with a tracking byte of 64 adds
    // 32 * 0.02 * 0.5 = 0.32 to the cutoff.
    w.keyTerm = static_cast<float>(note - 64) * 0.02f * k.keyTracking / 128.0f;
}

void ControlTick::VoicePan::take(const Inputs& x)
{
    std::memcpy(&inputs, &x, sizeof x);
    // Clamped after each addition, so the order matters: 0.9 + 0.3 is held at 1, and an
    // alternating pan of -0.4 then gives 0.6, not 0.8.
    pan = clamp01(clamp01(clamp01(x.layerPan + x.randomPan) + x.alternatingPan) + x.keyPan);
    panGains(pan, left, right);
}

void ControlTick::tickVoice(Voice& v, int32_t samples)
{
    VoiceParams& p = *v.params;
    // A delayed voice leaves here before its envelopes, LFOs, glide and age move, so it begins
    // from its first state once the count is used up.
    if (p.startOffset > 0) {
        --p.startOffset;
        return;
    }
    const int32_t l = p.layer;
    const int32_t vs = v.slot;
    Layer& layer = c_.state.layers[l];
    const LayerSection& ls = c_.record.layer[l];
    if (!layerValues_[l].prepared)
        prepareLayer(l);
    const LayerValues& lv = layerValues_[l];
    const float velocity = v.velocity;

    // Glide.
    if (lv.gliding && v.glideStep > 0.0f)
        v.pitch += std::clamp(v.targetPitch - v.pitch, -v.glideStep, v.glideStep);

    // LFOs. Without them the layer's effect modulation is 0, set when the layer is prepared.
    LfoOutput lfos[2] = {};
    float lfoPitch = 0.0f, shape = 0.0f;
    if (lv.anyLfo) {
        float fx0 = 0.0f, fx1 = 0.0f;
        for (int32_t j = 0; j < 2; ++j) {
            if (!lv.lfoUsed[j])
                continue;
            const LfoRouting& r = lv.lfo[j];
            // Instances 0 and 2 hold the voices' own LFOs, indexed by the voice's slot; 1 and 3
            // are the layer's and were advanced in runArpeggiators.
            lfos[j] = lv.arpLfo[j] ? arpLfo_[l][j] : layerLfo(layer, ls.lfo[j], 2 * j, vs);
            // Full scale is 48 semitones: a routing of 0.25 with a bipolar output of 1 raises the
            // pitch by an octave.
            lfoPitch += r.toPitch * lfos[j].bipolar * 48.0f;
            shape += r.toShape * lfos[j].unipolar;
            fx0 += r.toFx0 * lfos[j].unipolar;
            fx1 += r.toFx1 * lfos[j].unipolar;
        }
        // Stored per layer but computed per voice, so the layer's last voice in the tick decides
        // the value.
        layer.lfoFxMod[0] = fx0;
        layer.lfoFxMod[1] = fx1;
    }

    // Level.
    float level = lv.level;
    if (p.spikeTime > 0.0f) {
        // The time is reduced first, yet the gain still applies in the tick that brings it to zero
        // or below.
        p.spikeTime -= spikeStep_;
        level *= p.spikeGain;
    }
    VoiceWeights scratchWeights; // for a voice without an entry
    // The range check protects the array. A stored entry is reused while generation, note and
    // velocity bits all match; the scratch entry holds nothing from earlier ticks and is always
    // filled.
    VoiceWeights& weights = vs >= 0 && vs < kVoiceCapacity ? voiceWeights_[vs] : scratchWeights;
    if (&weights == &scratchWeights || weights.generation != lv.generation || weights.note != v.note ||
        std::bit_cast<uint32_t>(weights.velocity) != std::bit_cast<uint32_t>(velocity))
        weigh(weights, lv, velocity, v.note);
    level *= weights.level;
    level *= layer.ampEnvelope.tick(vs);

    // Pan.
    const VoicePan::Inputs panInputs = {lv.pan, p.randomPan, p.alternatingPan, p.keyPan};
    VoicePan scratch; // for a voice without an entry
    VoicePan& voicePan = vs >= 0 && vs < kVoiceCapacity ? voicePan_[vs] : scratch;
    // The pan gains are computed again only when one of the four inputs has changed.
    if (&voicePan == &scratch || !voicePan.holds(panInputs))
        voicePan.take(panInputs);
    float pan = voicePan.pan;
    float left = voicePan.left, right = voicePan.right;
    if (lv.anyLfo) {
        for (int32_t j = 0; j < 2; ++j) {
            if (!lv.lfoUsed[j])
                continue;
            // Lowers the level as the LFO falls: a routing of 0.5 with a unipolar output of 0.5
            // gives a factor of 0.75, and an output of 1 leaves the level as it is.
            level *= 1.0f + lv.lfo[j].toVolume * (lfos[j].unipolar - 1.0f);
            pan = clamp01(pan + lv.lfo[j].toPanSquared * lfos[j].bipolar);
        }
        // The stored gains belong to the pan without LFO, so the moved pan needs its own; they go
        // to locals to keep the stored entry valid.
        panGains(pan, left, right);
    }

    // Voice filter.
    if (lv.filterOn) {
        const EngineState::LayerTick& t = c_.state.layerTick[l];
        const float cutoff0 = layer.cutoffSmoother.follow(t.cutoff, vs, samples);
        const float amount = layer.amountSmoother.follow(t.envAmount, vs, samples);
        // Velocity scales the cutoff, and the key term is then added and clamped before the
        // envelope comes in. With 0.5, a weight of 1 and a term of 0.1 the base is 0.6; an
        // envelope contribution of 0.2 makes it 0.8.
        const float base01 = clamp01(cutoff0 * weights.cutoff + weights.keyTerm);
        float cutoff =
            clamp01(clamp01(layer.filterEnvelope.tick(vs) * weights.amount * amount + base01) + p.randomCutoff);
        float resonance = t.resonance * weights.resonance;
        for (int32_t j = 0; j < 2 && lv.anyLfo; ++j) {
            if (!lv.lfoUsed[j])
                continue;
            cutoff = clamp01(cutoff + lfos[j].bipolar * lv.lfo[j].toCutoff);
            resonance = clamp01(resonance + lv.lfo[j].toResonance * lfos[j].bipolar);
        }
        // Checked only here, so the smoothers and the filter envelope keep moving even when there
        // is no filter voice to write to.
        if (lv.filter && vs < lv.filter->voiceCount()) {
            float* values = lv.filter->voiceValues(vs);
            values[0] = cutoff;
            values[1] = resonance;
            values[2] = lv.drive;
        }
    }

    // Gain targets.
    if (!v.stolen) {
        // A stolen voice skips this, so the targets it already has are not overwritten.
        p.targetGain[0] = level * left;
        p.targetGain[1] = level * right;
    }
    v.age += 1.0f;

    // Last, so that little is held across its calls into the units.
    setSlotValues(v, lv, lfoPitch, shape);
}

} // namespace orvan
