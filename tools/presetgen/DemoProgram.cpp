/*
 * Fills a preset record with a playable demo sound by laying fixed parameter tables over the
 * built-in preset. Up to four named sample sets go to the slot and layer of the same index, and
 * the shared reverb and delay are set once at the end. Later writes replace earlier ones, so the
 * defaults must be in place before the demo's own values.
 */
#include "tools/presetgen/DemoProgram.h"

#include "engine/preset/ByteValues.h"
#include "engine/preset/PresetBytes.h"
#include "engine/synth/InitialPreset.h"
#include "plugin/model/PresetRecord.h"
#include "plugin/model/SkinName.h"

#include <cstring>

namespace orvan::presetgen {

namespace {

using namespace preset;

// Every sample starts at its beginning: no random start, full key and velocity ranges.
constexpr ByteValue kSampleSlot[] = {
    {kOscVolume, 100}, {kOscPan, 64}, {kOscKeyTracking, 100}, {kOscKeyFadeInStart, 0}, {kOscKeyLow, 0},
    {kOscKeyHigh, 127}, {kOscKeyFadeOutEnd, 127}, {kOscVelocityFadeInStart, 0}, {kOscVelocityLow, 0},
    {kOscVelocityHigh, 127}, {kOscVelocityFadeOutEnd, 127}, {kOscStartMode, 0}, {kOscStartLow, 0},
    {kOscStartHigh, 0},
};

// The first layer: the recording's own decay shapes the note, the key's velocity its level.
constexpr ByteValue kKeysAmp[] = {
    {kAmpVolume, 56}, {kAmpPan, 64}, {kAmpVelocity, 70}, {kAmpSpread, 24}, {kAmpAttack, 0},
    {kAmpDecay, 0},   {kAmpSustain, 127}, {kAmpRelease, 42},
};

// The other layers: a slow swell, a soft low pass and a long release.
constexpr ByteValue kPadAmp[] = {
    {kAmpVolume, 38}, {kAmpPan, 64}, {kAmpVelocity, 30}, {kAmpSpread, 40}, {kAmpAttack, 52},
    {kAmpDecay, 0},   {kAmpSustain, 127}, {kAmpRelease, 70},
};
constexpr ByteValue kPadFilter[] = {
    {kFilterOn, 1}, {kFilterType, 1}, {kFilterCutoff, 78}, {kFilterResonance, 12}, {kFilterKeyTracking, 50},
};

constexpr ByteValue kReverb[] = {
    {kReverbOn, 1},       {kReverbType, 1},    {kReverbMix, 30},       {kReverbDecay, 62},
    {kReverbPredelay, 14}, {kReverbLowCut, 18}, {kReverbHighCut, 88}, {kReverbModulation, 30},
};
constexpr ByteValue kDelay[] = {
    {kDelayOn, 1},        {kDelayType, 0},     {kDelayMix, 12},        {kDelayTime, 85},
    {kDelayFeedback, 34}, {kDelayHighCut, 60}, {kDelayLowCut, 30},     {kDelayModulation, 0},
};

} // namespace

SlotSets demoSlotSets() { return {"ROM/EPiano", "ROM/Pad", "", ""}; }

// The layer's shape is chosen by index, not by the set's name: whatever is put in slot 0 gets the
// keyboard envelope, and slots 1 to 3 get the pad's envelope and filter.
void fillDemoProgram(PresetRecord& r, const SlotSets& sets)
{
    r.clear();
    r.setBankDefaults(kDefaultSkinName);
    fillInitialPreset(r);
    std::memset(r.prop.name, 0, sizeof r.prop.name);
    // The field is zeroed first and one byte is held back, so a longer name would still end in a
    // zero.
    std::strncpy(r.prop.name, "Sampled Keys", sizeof r.prop.name - 1);
    r.prop.velocityToVolume = 0; // the layers' own velocity settings shape the levels
    r.vibrato[kVibratoDepth] = 0;

    for (int k = 0; k < kSlots; ++k) {
        // Name, layer switch and sources are cleared before the empty test, so an unused slot
        // keeps none of these from the initial preset.
        std::memset(r.oscName(k), 0, PresetRecord::kOscNameSize);
        LayerSection& l = r.layer[k];
        l.prop[kLayerOn] = 0;
        for (int8_t& src : l.srcs)
            src = 0;
        if (sets[k].empty())
            continue;
        std::strncpy(r.oscName(k), sets[k].c_str(), PresetRecord::kOscNameSize - 1);
        setBytes(r.osc[k], kSampleSlot);
        l.prop[kLayerOn] = 1;
        // With the sources cleared above, layer k takes slot k alone.
        l.srcs[k] = 1;
        l.keyZone[kKeyZoneLow] = 0;
        l.keyZone[kKeyZoneHigh] = 127;
        // This matters for layer 0, which loads no filter table and would otherwise keep the
        // initial preset's filter.
        std::memset(l.filter, 0, sizeof l.filter);
        if (k == 0) {
            setBytes(l.amp, kKeysAmp);
        } else {
            setBytes(l.amp, kPadAmp);
            setBytes(l.filter, kPadFilter);
        }
    }
    setBytes(r.reverb, kReverb);
    setBytes(r.masterDelay, kDelay);
}

} // namespace orvan::presetgen
