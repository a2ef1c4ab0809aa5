/*
 * Pushes the preset record into the live units: first the oscillator slots, then each layer, then
 * the master section. Plain parameter changes are made while audio runs; the audio lock is taken
 * at the first change that switches a module on or off or moves voice memory between filters, and
 * is held until applyPreset ends. Values that notes read as they start, such as the pick list, the
 * playable flag and the key range, are derived here too. initialize clears the voices before it
 * applies the preset.
 */
#include "engine/synth/PresetApplication.h"

#include "engine/core/SharedRandom.h"
#include "engine/preset/PresetBytes.h"
#include "engine/synth/InsertSlotTable.h"
#include "plugin/model/ChannelState.h"

#include <atomic>
#include <cmath>

namespace orvan {

namespace {

using namespace preset;

constexpr float kDefaultTuning = 440.0f;
constexpr float kEqFrequencyScale = 2.0f / 44100.0f;

// Turns a preset byte into the range a unit parameter takes. kSteps counts from 1, so 1 gives 0
// and 16 gives 1; kBipolar puts a byteUnit of 0 at 0.5.
float mapped(int8_t b, InsertMapping m)
{
    switch (m) {
    case InsertMapping::kUnit: return byteUnit(b);
    case InsertMapping::kPlain: return static_cast<float>(b);
    case InsertMapping::kSteps: return static_cast<float>(b - 1) / 15.0f;
    case InsertMapping::kSquare: return byteUnit(b) * byteUnit(b);
    case InsertMapping::kBipolar: return (byteUnit(b) + 1.0f) * 0.5f;
    }
    return 0.0f;
}

} // namespace

// May be called any number of times during one apply; applyLocked makes sure the host is locked
// once, to match the single unlock in applyPreset.
void PresetApplication::takeLock()
{
    if (!c_.state.applyLocked) {
        c_.host.lockAudio();
        c_.state.applyLocked = true;
    }
}

// A retune resets the units' pitch caches (relaxed atomics both threads use), so an unchanged
// tuning is not written; a changed one needs no lock, and a tuning knob's drag plays on.
void PresetApplication::setTuningIfChanged(Module& m, float a4)
{
    if (m.a4() != a4)
        m.setTuning(a4);
}

void PresetApplication::setModuleEnabled(Module* module, bool on)
{
    // A module already in the wanted state returns before the lock, so a preset that switches
    // nothing on or off does not hold up audio.
    if (!module || module->isActive() == on)
        return;
    takeLock();
    if (on)
        module->activate();
    else
        module->deactivate();
}

// The old filter gives up its voices and the new one gets them under one lock. Either pointer may
// be null, as when no filter holds memory yet.
void PresetApplication::switchFilterModule(Module* from, Module* to)
{
    if (from == to)
        return;
    takeLock();
    if (from)
        from->setVoiceCount(0);
    if (to)
        to->setVoiceCount(EngineState::kVoices);
}

void PresetApplication::applySlots()
{
    EngineState& st = c_.state;
    // A tuning of 0 or below falls back to 440.
    const float a4 = c_.record.bank.tuning > 0 ? static_cast<float>(c_.record.bank.tuning) : kDefaultTuning;
    int32_t solo = 0;
    int32_t unmuted = (1 << EngineState::kSlots) - 1;
    for (int32_t i = 0; i < EngineState::kSlots; ++i) {
        const int8_t* osc = c_.record.osc[i];
        OscillatorSlot& slot = st.slots[i];
        if (osc[kOscSolo] != 0)
            solo |= 1 << i;
        if (osc[kOscMute] != 0)
            unmuted &= ~(1 << i);
        const int8_t mode = osc[kOscPlayerMode];
        for (SamplePlayer& p : slot.player) {
            // The mode byte feeds two parameters, whole and shifted right by one: modes 0 and 1
            // give 0 for the second, 2 and 3 give 1.
            p.setParameter(2, static_cast<float>(mode));
            p.setParameter(3, static_cast<float>(mode >> 1));
            p.setParameter(4, static_cast<float>(osc[kOscPlayerValue42]) * (1.0f / 3.0f));
            p.setParameter(5, byteUnit(osc[kOscPlayerValue43]));
            p.setParameter(6, byteUnit(osc[kOscPlayerValue44]));
            setTuningIfChanged(p, a4);
        }
        for (VaOscillator& o : slot.oscillator) {
            o.setParameter(VaOscillator::kMorph, byteUnit(osc[kOscShape]));
            o.setParameter(VaOscillator::kUnisonOn, static_cast<float>(mode));
            o.setParameter(VaOscillator::kRandomStart, static_cast<float>(mode >> 1));
            o.setParameter(VaOscillator::kUnisonVoices, static_cast<float>(osc[kOscPlayerValue42]) * (1.0f / 3.0f));
            o.setParameter(VaOscillator::kDetuneSpread, byteUnit(osc[kOscPlayerValue43]));
            o.setParameter(VaOscillator::kPanSpread, byteUnit(osc[kOscPlayerValue44]));
            setTuningIfChanged(o, a4);
        }
        // Views four neighbouring bytes of the record as one zone, so the three bytes after each
        // fade-in start must stay next to it and in order.
        const int8_t(&keyZone)[4] = *reinterpret_cast<const int8_t(*)[4]>(osc + kOscKeyFadeInStart);
        const int8_t(&velocityZone)[4] = *reinterpret_cast<const int8_t(*)[4]>(osc + kOscVelocityFadeInStart);
        st.zoneWeights[i].publish(keyZone, velocityZone);
    }
    // A solo overrides the mutes, even on the slot itself: solo on slots 0 and 2 gives mask 5
    // whatever is muted. The mask is stored once, when complete, so a reader cannot see it half
    // built.
    st.renderMask.store(solo != 0 ? solo : unmuted, std::memory_order_relaxed);
}

void PresetApplication::applyInsertSlot(EffectSlot& slot, const InsertSlotSection& s, bool master, bool enabled)
{
    const EffectType type = effectTypeFor(s.header[kInsertType]);
    const bool on = enabled && s.header[kInsertOn] != 0;
    // All three are set on each call, so changing the type turns off the one used before. This
    // must come before the return for a type with no unit, or the old effect would stay active.
    setModuleEnabled(&slot.chorus, on && type == EffectType::kChorus);
    setModuleEnabled(&slot.flanger, on && type == EffectType::kFlanger);
    setModuleEnabled(&slot.ensemble, on && type == EffectType::kEnsemble);
    Module* unit = slot.unitFor(type);
    if (!unit)
        return;
    const int t = static_cast<int>(type);
    const int8_t* block = s.params[t];
    if (!master && t <= kLastDryWetType) {
        auto gain = [](int8_t b) {
            const float x = byteUnit(b);
            // Anything at or below the threshold, negative bytes included, becomes exactly 0.
            return x > 0.0000000001f ? x : 0.0f;
        };
        unit->setDryWet(gain(block[kEffectDry]), gain(block[kEffectWet]));
    }
    if (master) {
        // The table holds rows for all types; those of the slot's own type are applied.
        for (const InsertParam& p : kMasterInsertParams)
            if (p.type == type)
                unit->setParameter(p.parameter, mapped(block[p.byte], p.mapping));
    } else {
        for (const InsertParam& p : kLayerInsertParams)
            if (p.type == type)
                unit->setParameter(p.parameter, mapped(block[p.byte], p.mapping));
    }
}

// Brings one layer in line with its record. It also writes back to the record: kLayerPlayable is
// derived here and read by noteOn, hence the atomic store.
void PresetApplication::applyLayer(int32_t l)
{
    EngineState& st = c_.state;
    Layer& layer = st.layers[l];
    LayerSection& ls = c_.record.layer[l];
    const FeatureMatrix features = c_.features(l);

    // Playable, and the slots a pick may choose.
    bool anySource = false;
    int32_t count = 0;
    for (int32_t i = 0; i < EngineState::kSlots; ++i) {
        // A source needs its switch on and a sample set name. The pick list is narrower and also
        // leaves out slots whose oscMatrix byte is set: sources 0, 2 and 3 with slot 2 set there
        // give the list 0, 3 and a count of 2.
        const bool source = ls.srcs[i] != 0 && st.slots[i].sampleSetName[0] != 0;
        anySource = anySource || source;
        if (source && c_.record.oscMatrix[i] == 0)
            std::atomic_ref<int32_t>(layer.oscPickList.slots[count++]).store(i, std::memory_order_relaxed);
    }
    std::atomic_ref<int32_t>(layer.oscPickList.count).store(count, std::memory_order_relaxed);
    std::atomic_ref<int8_t>(ls.prop[kLayerPlayable]).store(ls.prop[kLayerOn] != 0 && anySource ? 1 : 0,
                                                            std::memory_order_relaxed);

    // Voice filter: only the chosen one holds voice memory.
    const FilterType row = filterTypeFor(ls.filter[kFilterType]);
    Module* chosen = layer.filters[static_cast<int>(row.module)];
    // Goes before the pointer store, so the chosen filter has its voices by the time currentFilter
    // names it. If the filter changes, the lock taken here is still held at the store.
    switchFilterModule(layer.memoryFilter, chosen);
    std::atomic_ref<Module*>(layer.currentFilter).store(chosen, std::memory_order_relaxed);
    chosen->setMode(row.mode);
    // Remembers who holds the voice memory, so the next apply can take it back from the right
    // filter.
    layer.memoryFilter = chosen;

    layer.filterEnvelope.setParameter(Envelope::kDelay, byteUnit(ls.filter[kFilterEnvDelay]));
    layer.filterEnvelope.setParameter(Envelope::kHold, byteUnit(ls.filter[kFilterEnvHold]));
    layer.distortion.setParameter(VoiceDistortion::kDrive, byteUnit(ls.amp[kAmpDistortion]));
    layer.ampEnvelope.setParameter(Envelope::kHold, byteUnit(ls.amp[kAmpHold]));

    for (int32_t j = 0; j < 2; ++j) {
        const int8_t* lfo = ls.lfo[j];
        // Record j sets units 2j and 2j + 1 alike, so record 1 sets units 2 and 3.
        for (int32_t k = 2 * j; k < 2 * j + 2; ++k) {
            layer.lfo[k].setWaveform(lfo[kLfoWaveform]);
            layer.lfo[k].setParameter(3, byteUnit(lfo[kLfoPhase]));
            layer.lfo[k].setParameter(5, byteUnit(lfo[kLfoQuantise]));
            layer.lfo[k].setParameter(6, byteUnit(lfo[kLfoSmoothing]));
            layer.lfo[k].setParameter(1, static_cast<float>(lfo[kLfoSync]));
            layer.lfo[k].setParameter(2, static_cast<float>(lfo[kLfoTrigger]));
            layer.depthFade[k].setParameter(Envelope::kDelay, byteUnit(lfo[kLfoDepthFadeDelay]));
            layer.depthFade[k].setParameter(Envelope::kAttack, byteUnit(lfo[kLfoDepthFadeAttack]));
            layer.rateFade[k].setParameter(Envelope::kDelay, byteUnit(lfo[kLfoRateFadeDelay]));
            layer.rateFade[k].setParameter(Envelope::kAttack, byteUnit(lfo[kLfoRateFadeAttack]));
        }
    }

    layer.bandShaper.setParameter(0, byteUnit(ls.bb[3]));
    layer.bandShaper.setParameter(7, byteUnit(ls.bb[1]));
    layer.bandShaper.setParameter(8, byteUnit(ls.bb[2]));
    layer.bandShaper.setParameter(9, byteUnit(ls.bb[4]));

    for (int32_t t = 0; t < 2; ++t) {
        const EqBandSection& band = ls.eq[t];
        // Each band has five parameters in a row, 1 to 5 and 6 to 10. An on byte of 1 becomes 64 /
        // 127, about 0.5.
        layer.equalizer.setParameter(1 + 5 * t, static_cast<float>(band.bytes[kEqOn] * 64) / 127.0f);
        layer.equalizer.setParameter(2 + 5 * t, static_cast<float>(band.bytes[kEqType]));
        // The scale makes 22050 equal 1.0, so 1000 becomes about 0.045. The record stores
        // frequency, gain, Q, while the unit numbers Q before gain, hence 5 ahead of 4.
        layer.equalizer.setParameter(3 + 5 * t, static_cast<float>(band.values[0]) * kEqFrequencyScale);
        layer.equalizer.setParameter(5 + 5 * t, eqGainUnit(band.values[1]));
        layer.equalizer.setParameter(4 + 5 * t, static_cast<float>(band.values[2]) / 127.0f);
    }

    for (int32_t j = 0; j < 2; ++j)
        applyInsertSlot(layer.insert[j], ls.insert[j], false,
                        !features.off(FeatureMatrix::Switch(FeatureMatrix::kInsert0 + j)));

    layer.delay.setParameter(Delay::kMode, static_cast<float>(ls.delay[kDelayType]));
    // A time byte of 17 gives 1.0.
    layer.delay.setParameter(Delay::kBothTimes, static_cast<float>(ls.delay[kDelayTime]) / 17.0f);
    // A layer delay runs only while the master delay is switched off in the record.
    setModuleEnabled(&layer.delay, ls.delay[kDelayOn] != 0 && c_.record.masterDelay[kDelayOn] == 0 &&
                                       !features.off(FeatureMatrix::kDelay));

    // The preset's own arpeggiator, when on, replaces that of every layer.
    layer.arpeggiator.configure(c_.record.arpeggiator[kArpOn] != 0 ? c_.record.arpeggiator : ls.arpeggiator);

    ChannelState& s = c_.host.channel(l);
    // noteOn tests keys against these copies and not against the record.
    s.keyLow = ls.keyZone[kKeyZoneLow];
    s.keyHigh = ls.keyZone[kKeyZoneHigh];
}

// Applies the whole record. The lock may be taken anywhere below and is given back only at the
// end, so a return added in between would leave audio locked.
void PresetApplication::applyPreset()
{
    EngineState& st = c_.state;
    PresetRecord& r = c_.record;
    st.applyLocked = false;

    applySlots();
    for (int32_t l = 0; l < EngineState::kLayers; ++l)
        applyLayer(l);

    for (int32_t n = 0; n < 2; ++n) {
        const int8_t* g = r.globalLfo[n];
        Lfo& lfo = st.master.globalLfo[n];
        lfo.setWaveform(g[kGlobalLfoShape] < 5 ? g[kGlobalLfoShape] : 6);
        lfo.setParameter(6, static_cast<float>(127 - g[kGlobalLfoSmooth]) / 127.0f);
        lfo.setParameter(5, byteUnit(g[kGlobalLfoSmooth]));
        lfo.setParameter(4, 0.0f); // unipolar output
        // Mode 2 is also the one for which noteOn restarts these LFOs on the first held key.
        lfo.setParameter(2, g[kGlobalLfoMode] == 2 ? 1.0f : 0.0f);
    }

    for (int32_t s = 0; s < 2; ++s)
        applyInsertSlot(st.master.insert[s], r.masterInsert[s], true, true);

    const int32_t c = std::max<int32_t>(r.masterFilter[kMasterFilterType], 0);
    // Types come in threes and filter modes in fours, with the third mode of each group skipped:
    // 0, 1, 2 give 0, 1, 3 and 3, 4, 5 give 4, 5, 7. Negative types count as 0.
    st.master.filter.setMode((c % 3 == 2 ? 3 : c % 3) + (c / 3) * 4);

    st.master.delay.setParameter(Delay::kMode, static_cast<float>(r.masterDelay[kDelayType]));
    st.master.delay.setParameter(Delay::kBothTimes, static_cast<float>(r.masterDelay[kDelayTime]) / 17.0f);
    setModuleEnabled(&st.master.delay, r.masterDelay[kDelayOn] != 0 && !c_.moduleOff(kModuleMasterDelay));

    const float predelay = byteUnit(r.reverb[kReverbPredelay]);
    st.master.reverb.setParameter(0, static_cast<float>(r.reverb[kReverbType]));
    // Squared for finer control of short times: 0.5 gives 0.25.
    st.master.reverb.setParameter(2, predelay * predelay);
    setModuleEnabled(&st.master.reverb, r.reverb[kReverbOn] != 0 && !c_.moduleOff(kModuleReverb));

    // The octave becomes semitones, so -2 gives -24, and the curve is stored in tenths, so 10
    // gives 1.0.
    c_.host.setMidiInput(static_cast<int8_t>(r.bank.octave * 12), static_cast<float>(r.bank.velocityCurve) * 0.1f);

    if (st.applyLocked) {
        c_.host.unlockAudio();
        st.applyLocked = false;
    }
}

// The voices end without passing through NoteEngine's release, so the held counts have to be
// zeroed here or they would stay too high.
void PresetApplication::resetVoiceState()
{
    c_.host.resetVoices();
    for (int32_t& n : c_.state.heldVoiceCount)
        n = 0;
}

void PresetApplication::initialize()
{
    // Seeded before anything can draw from the shared generator.
    SharedRandom::seed();
    c_.state.master.tranceGate = TranceGateState{};
    for (Layer& layer : c_.state.layers)
        layer.tranceGate = TranceGateState{};
    c_.state.arpDisplayLayer = 0;
    resetVoiceState();
    applyPreset();
}

// Returns the playing state to rest without touching the preset. The held counts are cleared by
// hand for the same reason as in resetVoiceState, and panToggle goes back to 0 so that alternating
// pan starts again from the same side.
void PresetApplication::resetNotes(bool notesOnly)
{
    EngineState& st = c_.state;
    c_.host.resetEngine(notesOnly);
    for (Layer& layer : st.layers) {
        layer.arpeggiator.restart();
        layer.panToggle = 0;
        layer.delayActive = 0;
        layer.delaySilence = EngineState::kLongSilence;
        layer.layerFxTail = 0;
    }
    for (int32_t& n : st.heldVoiceCount)
        n = 0;
    st.masterActive = 0;
    st.masterFxTail = 0;
    st.masterSilence = EngineState::kLongSilence;
}

} // namespace orvan
