/*
 * Builds the start-up preset by clearing the record and then writing the bytes the sound needs.
 * Oscillator, filter, amp and reverb settings are tables of byte index and value that setBytes
 * puts into their sections; single fields are set directly. Clearing comes first, as it would undo
 * earlier writes.
 */
#include "engine/synth/InitialPreset.h"

#include "engine/preset/ByteValues.h"
#include "engine/preset/PresetBytes.h"
#include "plugin/model/PresetRecord.h"

#include <cstring>

namespace orvan {

namespace {

using namespace preset;

// Key and velocity fades start and end on the zone edges, 0 and 127, so neither fade has any
// width.
constexpr ByteValue kOscillator[] = {
    {kOscVolume, 100}, {kOscPan, 64}, {kOscKeyTracking, 100},
    {kOscKeyFadeInStart, 0}, {kOscKeyLow, 0}, {kOscKeyHigh, 127}, {kOscKeyFadeOutEnd, 127},
    {kOscVelocityFadeInStart, 0}, {kOscVelocityLow, 0}, {kOscVelocityHigh, 127}, {kOscVelocityFadeOutEnd, 127},
    {kOscStartMode, 0}, {kOscStartLow, 0}, {kOscStartHigh, 100}, // a random phase per voice
    {kOscShape, 64},
};

// Four-pole low pass that opens on the attack and settles warm.
constexpr ByteValue kFilter[] = {
    {kFilterOn, 1}, {kFilterType, 1}, {kFilterCutoff, 50}, {kFilterResonance, 25}, {kFilterEnvAmount, 40},
    {kFilterKeyTracking, 40}, {kFilterVelocityToCutoff, 30}, {kFilterEnvAttack, 8}, {kFilterEnvDecay, 55},
    {kFilterEnvSustain, 30}, {kFilterEnvRelease, 50},
};

constexpr ByteValue kAmp[] = {
    {kAmpVolume, 64}, {kAmpPan, 64}, {kAmpVelocity, 50}, {kAmpSpread, 30}, {kAmpAttack, 10},
    {kAmpDecay, 60}, {kAmpSustain, 100}, {kAmpRelease, 45},
};

// A medium room, mostly dry: about two seconds of decay after a short pre-delay, with the
// lows below 100 Hz and the highs above 8 kHz kept out of the tail.
constexpr ByteValue kReverb[] = {
    {kReverbOn, 1}, {kReverbType, 1}, {kReverbMix, 30}, {kReverbDecay, 46}, {kReverbPredelay, 18},
    {kReverbLowCut, 13}, {kReverbHighCut, 80}, {kReverbModulation, 44},
};

} // namespace

void fillInitialPreset(PresetRecord& r)
{
    // A copy by value, not a reference: it has to outlast clear() so the bank properties can be
    // put back afterwards.
    const BankPropSection bank = r.bank;
    r.clear();
    r.bank = bank;
    r.resetFxSlots();
    r.version = PresetRecord::kVersionCurrent;
    // The size less one keeps strncpy off the array's last byte, which is left for the terminator.
    std::strncpy(r.prop.name, "Warm Saw", sizeof r.prop.name - 1);
    r.prop.presetVolume = 100;
    r.prop.outputVolume = 64;
    r.prop.velocityToVolume = 20;

    std::strncpy(r.oscName(0), "OSC/BASIC_SAW", PresetRecord::kOscNameSize - 1);
    setBytes(r.osc[0], kOscillator);
    // The other slots get no oscillator name here, but their zones reach up to 127 and their pitch
    // tracks the keys.
    for (int i = 1; i < PresetRecord::kOscillatorSlots; ++i) {
        int8_t* osc = r.osc[i];
        osc[kOscKeyHigh] = osc[kOscKeyFadeOutEnd] = osc[kOscVelocityHigh] = osc[kOscVelocityFadeOutEnd] = 127;
        osc[kOscKeyTracking] = 100;
    }

    LayerSection& l = r.layer[0];
    l.prop[kLayerOn] = 1;
    l.srcs[0] = 1;
    l.keyZone[kKeyZoneLow] = 0;
    l.keyZone[kKeyZoneHigh] = 127;
    setBytes(l.filter, kFilter);
    setBytes(l.amp, kAmp);
    // The other layers get a full key range and the first layer's volume and pan, but kLayerOn is
    // written for the first layer alone.
    for (int i = 1; i < PresetRecord::kLayers; ++i) {
        r.layer[i].keyZone[kKeyZoneHigh] = 127;
        r.layer[i].amp[kAmpVolume] = 64;
        r.layer[i].amp[kAmpPan] = 64;
    }

    r.pitchBend[kBendUp] = 2;
    r.pitchBend[kBendDown] = 2;
    r.vibrato[kVibratoSource] = 1; // mod wheel
    r.vibrato[kVibratoSpeed] = 60;
    r.vibrato[kVibratoDepth] = 40;

    setBytes(r.reverb, kReverb);
}

} // namespace orvan
