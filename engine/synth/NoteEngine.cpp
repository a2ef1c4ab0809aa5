/*
 * Offers every note to each layer, which either starts a voice, glides the voices it already holds
 * or hands the key to its arpeggiator. Key state lives in the layer's ChannelState, sounding
 * voices in the host's pool, and per-voice values in the engine's voiceParams, indexed by the
 * voice's slot. A voice's gate marks it as held: startVoice counts it in heldVoiceCount and
 * release counts it out. Note-off under sustain only records the key, and lifting the pedal then
 * releases the voices whose keys are up.
 */
#include "engine/synth/NoteEngine.h"

#include "engine/core/SharedRandom.h"
#include "engine/preset/PresetBytes.h"
#include "engine/synth/BoundBytes.h"
#include "engine/synth/Modifier.h"
#include "plugin/model/ChannelState.h"
#include "plugin/model/VoicePool.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace orvan {

namespace {

using namespace preset;

constexpr uint8_t kPicked = 0xFF;
constexpr float kVelocityScale = 1.0f / 127.0f;

int32_t clampKey(int32_t k) { return std::clamp(k, 0, 127); }

// Both ends are inclusive, and a low above high matches nothing.
bool inRange(int32_t x, int8_t low, int8_t high) { return x >= low && x <= high; }

// The start position in percent of one source, by the slot's start mode.
struct StartPositions {
    int32_t first;
    int32_t second;
};

// Picks start positions for a slot's two sources, the base one and the octave-up one. Modes 0 and
// 1 read the two bytes as a range in percent, while modes 2 and 3 read lo as a step and hi as a
// length and keep their place in counter, which belongs to one slot of one layer.
StartPositions startPositions(const int8_t* osc, int32_t& counter, int32_t velocity)
{
    const int32_t lo = osc[kOscStartLow];
    const int32_t hi = osc[kOscStartHigh];
    switch (osc[kOscStartMode]) {
    case 0: {
        // Both numbers are drawn before the early return, so the later draws of the voice do not
        // depend on the player mode. With lo 20 and hi 80, a draw of 16384 gives 50 and one of
        // 32767 gives 79.
        const int32_t r1 = SharedRandom::next15();
        const int32_t r2 = SharedRandom::next15();
        if (osc[kOscPlayerMode] == 2)
            return {lo, lo};
        return {lo + (((hi - lo) * r1) >> 15), lo + (((hi - lo) * r2) >> 15)};
    }
    case 1: {
        // Velocity 64 in a range of 20 to 80 gives 50; the shift by 7 keeps velocity 127 just
        // below hi, at 79.
        const int32_t p = lo + (((hi - lo) * velocity) >> 7);
        return {p, p};
    }
    case 2: {
        // Returns the place before the step: with lo 30 and hi 100 a counter at 0 plays 0, 30, 60,
        // 90, 20. If either byte is not positive the counter stays where it is.
        const int32_t p = counter;
        if (lo > 0 && hi > 0)
            counter = (counter + lo) % hi;
        return {p, p};
    }
    case 3:
        // Counts down by lo, wrapping within 0..hi - 1 (one modulo, so a negative byte
        // cannot keep it below zero).
        if (lo > 0 && hi > 0)
            counter = ((counter - lo) % hi + hi) % hi;
        return {counter, counter};
    default:
        return {0, 0};
    }
}

} // namespace

// The layers take the note whatever the channel number; each keeps its own key state in
// host.channel(l).
void NoteEngine::noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t detune)
{
    key = clampKey(key);
    velocity = std::clamp(velocity, 0, 127);
    bool firstOfAll = true;
    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        ChannelState& s = c_.host.channel(l);
        // Must be read before pressKey, which records the key. The key is pressed even on a layer
        // that will not play it, so prior counts all held keys and not just those inside the
        // layer's zone.
        const bool alreadyHeld = s.keyVelocity[key] > 0;
        const int32_t prior = alreadyHeld ? s.heldCount : s.pressKey(key, velocity);
        if (prior != 0)
            firstOfAll = false;

        const LayerSection& ls = c_.record.layer[l];
        const bool playable = std::atomic_ref<const int8_t>(ls.prop[kLayerPlayable]).load(std::memory_order_relaxed) != 0;
        if (!playable || c_.features(l).off(FeatureMatrix::kLayer) || !inRange(key, s.keyLow, s.keyHigh) ||
            !inRange(velocity, s.velocityLow, s.velocityHigh))
            continue;
        Layer& layer = c_.state.layers[l];
        // The gate restarts only with the first held key; later keys join the running pattern.
        if (prior == 0)
            UnitCalls::startTranceGate(c_, layer.tranceGate, ls.tranceGate);

        const int8_t* arp = c_.arpRecord(l);
        const int8_t* port = c_.portamentoRecord(l);
        if (!arp || alreadyHeld) {
            const PortamentoMode mode = EngineContext::portamentoMode(port);
            if ((mode == PortamentoMode::kLegato || mode == PortamentoMode::kLegatoNoRestart) && prior != 0) {
                glideVoices(channel, l, key, velocity, detune, mode == PortamentoMode::kLegato);
            } else {
                // Ends a voice still held on this key, so a repeated note does not leave two gated
                // voices for one note-off.
                releaseNote(l, key, 0);
                startVoice(s, l, key, velocity, detune);
            }
        } else {
            arpeggiateNoteOn(s, l, key, velocity, detune, arp);
        }
    }

    if (!firstOfAll)
        return;
    // firstOfAll tells that no layer held a key before this note; this tells that one is held now.
    // Both are needed to restart the shared gate and LFOs.
    bool anyHeld = false;
    for (int32_t l = 0; l < EngineState::kLayers; ++l)
        anyHeld = anyHeld || c_.host.channel(l).heldCount > 0;
    if (!anyHeld)
        return;
    UnitCalls::startTranceGate(c_, c_.state.master.tranceGate, c_.record.tranceGate);
    // Voice index 0 is the one that the modulation matrix reads from these LFOs.
    for (int32_t n = 0; n < 2; ++n)
        if (c_.record.globalLfo[n][kGlobalLfoMode] == 2)
            c_.state.master.globalLfo[n].noteOn(0);
}

// Adds a key to a running arpeggiator or starts an idle one. Voices are started here only for a
// key that joins a chord step still open; otherwise the key just enters the play list.
void NoteEngine::arpeggiateNoteOn(ChannelState& s, int32_t l, int32_t key, int32_t velocity, int32_t detune,
                                  const int8_t* arp)
{
    Layer& layer = c_.state.layers[l];
    const bool latestVelocity = c_.record.bank.arpVelocitySource != 0;
    // Taken before the rebuild, because going from an empty list to a filled one is what restarts
    // the clock.
    const int32_t before = layer.arpeggiator.playCount();
    const int32_t after = UnitCalls::arpRebuildPlayList(layer, s);
    const bool chordMode = arp[kArpMode] == 5;
    if (before == 0 && after != 0) {
        // Done before restart, while currentNote still names the old note. A chord step can hold
        // several notes, so the whole layer is released. A negative note matches no voice, since
        // voice notes are clamped to 0..127.
        if (chordMode)
            releaseLayer(l);
        else
            releaseNote(l, layer.arpClock.currentNote(), 0);
        layer.arpClock.restart(velocity, arp);
        layer.arpeggiator.reset();
    } else if (chordMode && layer.arpClock.chordJoinOpen() && layer.arpClock.currentNote() >= 0) {
        releaseNote(l, key, 0);
        const int32_t v = latestVelocity ? velocity : layer.arpClock.velocity();
        // A voice that cannot start uses up neither a strum place nor a random draw.
        if (Voice* voice = startVoice(s, l, key, v, detune)) {
            const int32_t strums = layer.arpClock.addStrum();
            const int32_t strum = arp[kArpStrum];
            const int32_t r = SharedRandom::next15();
            // Set after startVoice, which zeroes the offset. The random part adds up to about a
            // quarter of the strum: strum 40 with a draw of 16384 gives 45, the second strum makes
            // it 90, and 30 ticks already gone leave 60. A late key starts at once.
            voice->params->startOffset = std::max(
                0, (strum + ((strum * r) >> 17)) * strums - layer.arpClock.ticksSinceChordStep());
        }
    }
    if (latestVelocity)
        layer.arpClock.setVelocity(velocity);
}

void NoteEngine::noteOff(int32_t channel, int32_t key, int32_t releaseVelocity)
{
    key = clampKey(key);
    releaseVelocity = std::clamp(releaseVelocity, 0, 127);
    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        ChannelState& s = c_.host.channel(l);
        // The key is marked up even under sustain; that mark is how sustain later finds the voices
        // to release.
        const int32_t held = s.releaseKey(key, releaseVelocity);
        if (s.sustain)
            continue;
        if (c_.arpRecord(l)) {
            // While other keys remain the arpeggiator plays on with the shorter list; the last key
            // up releases the whole layer.
            if (UnitCalls::arpRebuildPlayList(c_.state.layers[l], s) == 0)
                releaseLayer(l);
            continue;
        }
        const PortamentoMode mode = EngineContext::portamentoMode(c_.portamentoRecord(l));
        // Falls back to lastNote without a retrigger while keys remain; only the last key up
        // releases the voice.
        if ((mode == PortamentoMode::kLegato || mode == PortamentoMode::kLegatoNoRestart) && held > 0)
            glideVoices(channel, l, s.lastNote, releaseVelocity, 0, false);
        else
            releaseNote(l, key, releaseVelocity);
    }
}

void NoteEngine::sustain(int32_t channel, bool on)
{
    // The flags must be cleared before the loop below, since noteOff skips a layer whose sustain
    // is set.
    for (int32_t l = 0; l < EngineState::kLayers; ++l)
        c_.host.channel(l).sustain = on;
    if (on)
        return;
    VoicePool& pool = c_.host.voicePool();
    for (int32_t i = 0; i < pool.activeCount(); ++i) {
        Voice* v = pool.active(i);
        // One noteOff covers every layer, so voices it has already released fail the gate test
        // when the loop reaches them.
        if (v->gate && v->channelState && v->channelState->keyVelocity[v->note & 127] <= 0)
            noteOff(channel, v->note, 64);
    }
}

void NoteEngine::pitchBend(int32_t channel, float value)
{
    if (channel != 0)
        return;
    // Up and down have separate ranges: a value of 0.5 with an up range of 12 gives 6. At 0 the
    // choice does not matter.
    const int8_t range = value > 0.0f ? c_.record.pitchBend[kBendUp] : c_.record.pitchBend[kBendDown];
    c_.state.master.bendAmount = value * static_cast<float>(range);
}

void NoteEngine::controller(int32_t channel, int32_t number, float)
{
    // In MIDI these are all sound off, all notes off and the mode messages that imply it; 121 and
    // 122 do not end notes.
    if (channel != 0 || !(number == 120 || (number >= 123 && number <= 127)))
        return;
    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        c_.state.layers[l].arpeggiator.restart();
        c_.state.layers[l].arpClock.clear();
        c_.state.heldVoiceCount[l] = 0; // the base has just emptied the voice pool
    }
    c_.state.master.bendAmount = 0.0f;
    c_.state.master.bendFollower = 0.0f;
}

// The oldest voice that is neither stolen nor held, else the oldest not stolen, fades out;
// ties keep the voice earlier in the active list.
void NoteEngine::stealVoice()
{
    VoicePool& pool = c_.host.voicePool();
    Voice* released = nullptr;
    Voice* any = nullptr;
    for (int32_t i = 0; i < pool.activeCount(); ++i) {
        Voice* v = pool.active(i);
        // A voice already fading is passed over, so note-ons in quick succession take different
        // victims.
        if (v->stolen)
            continue;
        if (!v->gate && (!released || v->age > released->age))
            released = v;
        if (!any || v->age > any->age)
            any = v;
    }
    // A released voice wins over any held one, however old: held at age 900 and released at age
    // 200 picks the released one.
    Voice* pick = released ? released : any;
    if (!pick)
        return;
    pick->stolen = true;
    pick->params->targetGain[0] = pick->params->targetGain[1] = 0.0f;
}

// Builds one voice for a layer, or returns null if no slot can sound or the pool gives none.
// Everything that can refuse the note comes before the allocation or directly after it, so a null
// result leaves heldVoiceCount, panToggle and lastPitch untouched. The random draws must keep
// their order and number, or the voices that follow change.
Voice* NoteEngine::startVoice(ChannelState& s, int32_t l, int32_t key, int32_t velocity, int32_t detune)
{
    EngineState& st = c_.state;
    Layer& layer = st.layers[l];
    const LayerSection& ls = c_.record.layer[l];
    key = clampKey(key);
    velocity = std::clamp(velocity, 0, 127);

    // 1. Which slots this voice may play.
    uint8_t pick[4] = {};
    // Read once, so the zero test and the modulo use the same count even if a preset is applied
    // meanwhile.
    const int32_t count = std::atomic_ref<int32_t>(layer.oscPickList.count).load(std::memory_order_relaxed);
    switch (ls.prop[kLayerPickMode]) {
    case 0:
        std::fill(std::begin(pick), std::end(pick), kPicked);
        break;
    case 1:
    case 2: {
        int32_t& cursor = layer.oscPickList.cursor;
        // Mode 1 picks at random, mode 2 in turn: with three slots, cursor 2 moves to 0. An empty
        // list leaves pick all zero, and step 2 then refuses the note.
        const int32_t r = ls.prop[kLayerPickMode] == 1 ? SharedRandom::next15() : cursor + 1;
        cursor = count > 0 ? r % count : 0;
        if (count > 0)
            pick[std::clamp(layer.oscPickList.slots[cursor], 0, 3)] = kPicked;
        break;
    }
    default:
        break;
    }

    // 2. Some slot must sound for this key and velocity.
    auto selected = [&](int32_t i) {
        return pick[i] != 0 && ls.srcs[i] != 0 && boundByte(c_.record.oscMatrix[i]) == 0;
    };
    auto hasZone = [&](int32_t i) {
        const OscillatorSlot& slot = st.slots[i];
        return slot.oscillatorFlag || slot.sampleSet.keyMap[clampKey(key + c_.record.osc[i][kOscTranspose])] != nullptr;
    };
    bool playable = false;
    for (int32_t i = 0; i < EngineState::kSlots && !playable; ++i) {
        // The weights follow the played key, while the sample zone is looked up with the
        // transposed one.
        const ZoneWeightTable::Weights& w = st.zoneWeights[i].current();
        playable = selected(i) && st.slots[i].sampleSetName[0] != 0 && w.key[key] * w.velocity[velocity] > 0.0f &&
                   hasZone(i);
    }
    if (!playable)
        return nullptr;

    // 3. Stealing keeps the limit soft: the stolen voice fades while the new one starts.
    VoicePool& pool = c_.host.voicePool();
    if (pool.activeCount() >= c_.record.bank.polyphony)
        stealVoice();

    // 4-5.
    Voice* v = pool.allocate();
    if (!v)
        return nullptr;
    const int32_t vs = v->slot;
    VoiceParams& p = st.voiceParams[vs];
    // The slot may have served an earlier voice, so its old gains, mask and offsets are cleared
    // before any are set.
    p = VoiceParams{};
    v->params = &p;
    v->pitch = static_cast<float>(key) + static_cast<float>(detune) * 0.01f;
    v->targetPitch = v->pitch;
    v->glideStep = 0.0f;
    v->channelState = &s;
    v->note = static_cast<int8_t>(key);
    v->midiVelocity = static_cast<int8_t>(velocity);
    v->velocity = static_cast<float>(velocity) * kVelocityScale;
    p.layer = l;
    p.startOffset = 0;
    std::copy(std::begin(pick), std::end(pick), std::begin(p.pickMask));

    // 6. The sources, in slot order; the random draws keep this order.
    for (int32_t i = 0; i < EngineState::kSlots; ++i) {
        if (!selected(i) || !hasZone(i))
            continue;
        OscillatorSlot& slot = st.slots[i];
        const int8_t* osc = c_.record.osc[i];
        const ZoneWeightTable::Weights& w = st.zoneWeights[i].current();
        const int32_t shifted = clampKey(key + osc[kOscTranspose]);
        const int32_t octaveKey = clampKey(key + 12);
        const float g = w.velocity[velocity] * w.key[key];
        const float go = w.velocity[velocity] * w.key[octaveKey];
        // Squaring makes the fades steeper: weights whose product is 0.5 give a gain of 0.25.
        p.gain[i][0] = g * g;
        p.gain[i][1] = go * go;
        const float spread = clamp01(static_cast<float>(osc[kOscRandomDetune]) * 0.01f + st.mod[dest::kRandomDetune]);
        // Maps a draw to both sides of 0: spread 0.5 and a draw of 0.75 give 0.25. Both sources
        // draw, even with octave-up off, so that switch does not shift the later draws.
        p.detune[i][0] = (2.0f * SharedRandom::nextUnit() - 1.0f) * spread;
        p.detune[i][1] = (2.0f * SharedRandom::nextUnit() - 1.0f) * spread;

        const StartPositions pos = startPositions(osc, layer.startCounters[i], velocity);
        const float range = static_cast<float>(osc[kOscStartHigh] - osc[kOscStartLow]) * 0.01f;
        const bool octaveUp = osc[kOscOctaveUp] != 0;
        if (slot.oscillatorFlag) {
            slot.oscillator[0].setVoicePair(static_cast<float>(pos.first) * 0.01f, range, vs);
            slot.oscillator[0].resetVoice(vs);
            if (octaveUp) {
                slot.oscillator[1].setVoicePair(static_cast<float>(pos.second) * 0.01f, range, vs);
                slot.oscillator[1].resetVoice(vs);
            }
        } else {
            slot.player[0].resetVoice(vs);
            slot.player[0].startZone(slot.sampleSet.keyMap[shifted], static_cast<float>(pos.first) * 0.01f, range, vs);
            if (octaveUp) {
                slot.player[1].resetVoice(vs);
                slot.player[1].startZone(slot.sampleSet.keyMap[clampKey(shifted + 12)], static_cast<float>(pos.second) * 0.01f,
                                         range, vs);
            }
        }
    }

    // 7. The layer's per-voice units.
    layer.comb.resetVoice(vs);
    layer.flt.resetVoice(vs);
    layer.svf.resetVoice(vs);
    layer.cutoffSmoother.resetVoice(vs);
    layer.filterEnvelope.noteOn(vs);
    layer.amountSmoother.resetVoice(vs);
    layer.distortion.resetVoice(vs);
    layer.ampEnvelope.noteOn(vs);
    // Each LFO record drives two units, k and k + 1; only the even one is started per voice. k / 2
    // gives the record, so unit 2 uses record 1.
    for (int32_t k : {0, 2}) {
        layer.rateFade[k].noteOn(vs);
        layer.depthFade[k].noteOn(vs);
        UnitCalls::lfoVoiceStart(layer.lfo[k], ls.lfo[k / 2], layer.rateFade[k], vs);
    }

    // 8-11. Random cutoff and pan, spread, key pan and spike.
    p.randomCutoff = SharedRandom::nextUnit() * byteUnit(ls.filter[kFilterRandomCutoff]);
    p.randomPan = (SharedRandom::nextUnit() - 0.5f) * byteUnit(ls.amp[kAmpRandomPan]);
    const bool ampActive = c_.ampModifierActive();
    const auto ampMod = boundSection(c_.record.ampModifier);
    const float spread = modify(byteUnit(ls.amp[kAmpSpread]),
                                modifierAmount(ampMod[kAmpModSpread], st.mod[dest::kAlternatingPan]), ampActive);
    // The toggle is 0 or 1, so successive voices get minus and plus half the spread.
    p.alternatingPan = spread * (static_cast<float>(layer.panToggle) - 0.5f);
    // Key 64 is the centre, and 50 keys away reaches 1 at full amount: key 114 gives 1.0 and key
    // 14 gives -1.0.
    p.keyPan = static_cast<float>(key - 64) * 0.02f * byteUnit(ls.amp[kAmpKeyPan]);
    const float q = modify(byteUnit(ls.amp[kAmpSpike]), modifierAmount(ampMod[kAmpModSpike], st.mod[dest::kSpike]),
                           ampActive);
    // The first half of q raises the gain and the second half the time: q 0.25 gives gain 2 and
    // time 0.22, q 0.75 gives gain 3 and time 0.61.
    p.spikeGain = 1.0f + 2.0f * std::min(2.0f * q, 1.0f);
    p.spikeTime = 0.22f + 0.78f * std::max(2.0f * q - 1.0f, 0.0f);

    // 12.
    ++st.heldVoiceCount[l];
    const int8_t* port = c_.portamentoRecord(l);
    if (EngineContext::portamentoMode(port) == PortamentoMode::kAlways) {
        // Starts at the pitch the layer last aimed for and keeps the target: from 60 to 67 the
        // step is worked out for a distance of 7.
        v->pitch = layer.lastPitch;
        v->glideStep = c_.glideStep(v->targetPitch - layer.lastPitch, port[kPortamentoTime]);
        layer.lastPitch = v->targetPitch;
    }
    layer.panToggle ^= 1;
    return v;
}

// Callers test the gate first, so each voice is counted down once; calling this on a released
// voice would make heldVoiceCount too low.
void NoteEngine::release(Voice& v, int32_t releaseVelocity)
{
    Layer& layer = c_.state.layers[v.params->layer];
    v.midiReleaseVelocity = static_cast<int8_t>(releaseVelocity);
    v.releaseVelocity = static_cast<float>(releaseVelocity) * kVelocityScale;
    v.gate = false;
    layer.filterEnvelope.noteOff(v.slot);
    layer.ampEnvelope.noteOff(v.slot);
    --c_.state.heldVoiceCount[v.params->layer];
}

void NoteEngine::releaseNote(int32_t l, int32_t key, int32_t releaseVelocity)
{
    VoicePool& pool = c_.host.voicePool();
    for (int32_t i = 0; i < pool.activeCount(); ++i) {
        Voice* v = pool.active(i);
        if (v->gate && v->params->layer == l && v->note == key)
            release(*v, releaseVelocity);
    }
}

void NoteEngine::releaseLayer(int32_t l)
{
    VoicePool& pool = c_.host.voicePool();
    for (int32_t i = 0; i < pool.activeCount(); ++i) {
        Voice* v = pool.active(i);
        if (v->gate && v->params->layer == l)
            release(*v, 0);
    }
}

// Moves every held voice of the layer to a new key without starting one, so heldVoiceCount stays.
// The channel and velocity arguments are ignored, and the voices keep their first velocity.
void NoteEngine::glideVoices(int32_t, int32_t l, int32_t key, int32_t, int32_t detune, bool retrigger)
{
    const int8_t* port = c_.portamentoRecord(l);
    if (!port)
        return;
    Layer& layer = c_.state.layers[l];
    VoicePool& pool = c_.host.voicePool();
    for (int32_t i = 0; i < pool.activeCount(); ++i) {
        Voice* v = pool.active(i);
        if (!v->gate || v->params->layer != l)
            continue;
        // The voice takes over the new key; without this, releaseNote could not find it when that
        // key goes up.
        v->note = static_cast<int8_t>(clampKey(key));
        v->targetPitch = static_cast<float>(v->note) + static_cast<float>(detune) * 0.01f;
        // Measured from where the pitch is now, so a glide cut short at 63.5 and sent back to 60
        // covers -3.5 with no jump.
        v->glideStep = c_.glideStep(v->targetPitch - v->pitch, port[kPortamentoTime]);
        layer.lastPitch = v->targetPitch;
        if (!retrigger)
            continue;
        const int32_t vs = v->slot;
        layer.filterEnvelope.noteOn(vs);
        layer.distortion.resetVoice(vs);
        layer.ampEnvelope.noteOn(vs);
        for (int32_t k : {0, 2}) {
            layer.rateFade[k].noteOn(vs);
            layer.depthFade[k].noteOn(vs);
            UnitCalls::lfoVoiceStart(layer.lfo[k], c_.record.layer[l].lfo[k / 2], layer.rateFade[k], vs);
        }
    }
}

} // namespace orvan
