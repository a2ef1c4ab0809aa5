// Every voice's control values at every tick, hashed, for presets that reach what the pinned
// renders of the plug-in do not: both LFO records with every waveform and trigger, rate and
// depth fades, all four layers, glide, octave-up doubles, spike, both modifiers with matrix
// sums, the arpeggiators' LFO instances, delayed, held and curved envelope segments and the
// sample-player path. The hashes were taken before the control tick was restructured for
// speed; the tick must go on computing each value with the same operations in the same order.
//
// A change that is meant to change the sound changes these hashes: check it by ear and by
// its own tests, then take the new hashes from the failure message.

#include "tests/engine/synth/EngineFixture.h"

#include "engine/preset/PresetBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace orvan::synthtest {
namespace {

using namespace preset;

struct Hash {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    void add(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void f(float x) { add(&x, sizeof x); }
};

// What the tick leaves for the voice's units and its gain ramp.
void hashVoices(Engine& e, Hash& h)
{
    for (int32_t i = 0; i < e.pool().activeCount(); ++i) {
        const Voice& v = e.voice(i);
        const VoiceParams& p = *v.params;
        h.f(v.pitch);
        h.f(v.age);
        h.f(p.targetGain[0]);
        h.f(p.targetGain[1]);
        h.f(p.spikeTime);
        Layer& layer = e.state().layers[p.layer];
        h.f(layer.ampEnvelope.level(v.slot));
        h.f(layer.filterEnvelope.level(v.slot));
        h.f(layer.cutoffSmoother.current(v.slot));
        h.f(layer.amountSmoother.current(v.slot));
        Module* filter = layer.currentFilter;
        if (filter && filter->voiceCount() > v.slot && filter->parameterCount() >= 3) {
            const float* values = filter->voiceValues(v.slot);
            h.f(values[0]);
            h.f(values[1]);
            h.f(values[2]);
        }
        for (const OscillatorSlot& slot : e.state().slots)
            for (int32_t j = 0; j < 2; ++j) {
                h.f(slot.oscillator[j].voiceStep(v.slot));
                h.f(slot.player[j].voiceStep(v.slot));
            }
        h.f(layer.lfoFxMod[0]);
        h.f(layer.lfoFxMod[1]);
    }
}

// Feature level: 0 one layer, plain; 1 four layers with LFOs; 2 glide, modifiers and the
// matrix besides; 3 the arpeggiator on two layers besides.
void buildPreset(Engine& e, int level)
{
    PresetRecord& r = e.record();
    for (int l = 0; l < 4; ++l) {
        LayerSection& ls = r.layer[l];
        ls.prop[kLayerOn] = level >= 1 || l == 0;
        ls.srcs[0] = 1;
        ls.srcs[1] = l & 1;
        ls.srcs[2] = l == 2;
        ls.srcs[3] = l == 3; // a sample player
        ls.keyZone[kKeyZoneLow] = 0;
        ls.keyZone[kKeyZoneHigh] = 127;

        int8_t* f = ls.filter;
        f[kFilterOn] = l != 3;
        f[kFilterType] = static_cast<int8_t>(1 + l);
        f[kFilterCutoff] = static_cast<int8_t>(40 + 10 * l);
        f[kFilterResonance] = 30;
        f[kFilterEnvAmount] = static_cast<int8_t>(l == 1 ? -50 : 60);
        f[kFilterKeyTracking] = static_cast<int8_t>(l == 2 ? -40 : 50);
        f[kFilterVelocityToCutoff] = static_cast<int8_t>(l == 1 ? -60 : 40);
        f[kFilterRandomCutoff] = 20;
        f[kFilterEnvDelay] = l == 2 ? 10 : 0;
        f[kFilterEnvAttack] = 20;
        f[kFilterEnvHold] = l == 1 ? 15 : 0;
        f[kFilterEnvDecay] = 40;
        f[kFilterEnvSustain] = l == 3 ? 0 : 50;
        f[kFilterEnvRelease] = 30;
        f[kFilterVelocityToResonance] = static_cast<int8_t>(l == 2 ? -30 : 30);
        f[kFilterVelocityToEnvAmount] = 50;
        f[kFilterDrive] = 20;

        int8_t* a = ls.amp;
        a[kAmpVolume] = static_cast<int8_t>(60 + l);
        a[kAmpPan] = static_cast<int8_t>(30 + 20 * l);
        a[kAmpVelocity] = static_cast<int8_t>(l == 1 ? -70 : 60);
        a[kAmpSpread] = 40;
        a[kAmpRandomPan] = 50;
        a[kAmpAttackSnap] = (l & 1) ? 100 : 0;
        a[kAmpAttack] = static_cast<int8_t>(10 + 5 * l);
        a[kAmpHold] = l == 2 ? 20 : 0;
        a[kAmpDecay] = 50;
        a[kAmpSustain] = static_cast<int8_t>(l == 3 ? 127 : 80);
        a[kAmpRelease] = l == 1 ? 0 : 40;
        a[kAmpSpike] = l == 0 ? 100 : 0;
        a[kAmpKeyPan] = 40;

        if (level >= 2) {
            ls.portamento[kPortamentoMode] = static_cast<int8_t>(1 + (l & 1));
            ls.portamento[kPortamentoTime] = 60;
        }
        for (int j = 0; j < 2; ++j) {
            if (level < 1 || (l == 3 && j == 1))
                continue;
            int8_t* lfo = ls.lfo[j];
            lfo[kLfoWaveform] = static_cast<int8_t>((l * 2 + j + level) % 8);
            lfo[kLfoRate] = static_cast<int8_t>(30 + 20 * j);
            lfo[kLfoSync] = l == 2;
            lfo[kLfoTrigger] = static_cast<int8_t>((l + j) % 3);
            lfo[kLfoPhase] = 20;
            lfo[kLfoQuantise] = l == 1 ? 60 : 0;
            lfo[kLfoSmoothing] = 60;
            lfo[kLfoDepth] = 90;
            lfo[kLfoRateFadeDelay] = 10;
            lfo[kLfoRateFadeAttack] = 30;
            lfo[kLfoRateFadeAmount] = 40;
            lfo[kLfoDepthFadeDelay] = 5;
            lfo[kLfoDepthFadeAttack] = 40;
            lfo[kLfoDepthFadeAmount] = -30;
            lfo[kLfoToCutoff] = 50;
            lfo[kLfoToResonance] = 30;
            lfo[kLfoToPitch] = static_cast<int8_t>(j ? -10 : 5);
            lfo[kLfoToVolume] = 60;
            lfo[kLfoToPan] = 80;
            lfo[kLfoToShape] = 40;
            lfo[kLfoToInsert0] = 30;
            lfo[kLfoToInsert1] = 20;
        }
        if (level >= 3 && l < 2) {
            int8_t* arp = ls.arpeggiator;
            arp[kArpOn] = 1;
            arp[kArpMode] = static_cast<int8_t>(l * 3);
            arp[kArpStepLength] = 10;
            arp[kArpOctaves] = 1;
            arp[kArpGate] = 80;
        }
    }
    for (int s = 0; s < 4; ++s) {
        int8_t* o = r.osc[s];
        o[kOscVolume] = 90;
        o[kOscPan] = static_cast<int8_t>(40 + 10 * s);
        o[kOscTranspose] = static_cast<int8_t>(s - 1);
        o[kOscDetune] = static_cast<int8_t>(7 * s - 10);
        o[kOscRandomDetune] = 20;
        o[kOscKeyTracking] = static_cast<int8_t>(s == 2 ? 50 : 100);
        o[kOscOctaveUp] = s == 1 || s == 3;
        o[kOscOctaveUpVolume] = 70;
        o[kOscPlayerValue60] = 30;
        o[kOscKeyHigh] = o[kOscKeyFadeOutEnd] = o[kOscVelocityHigh] = o[kOscVelocityFadeOutEnd] = 127;
    }
    e.selectWaveform(1, "BASIC_SQUARE");
    e.selectWaveform(2, "BASIC_SINE");

    r.ampModifier[kAmpModOn] = level >= 2;
    r.ampModifier[kAmpModPan] = 20;
    r.ampModifier[kAmpModAttack] = -30;
    r.ampModifier[kAmpModSpike] = 40;
    r.filterModifier[kFilterModOn] = level >= 2;
    r.filterModifier[kFilterModCutoff] = 30;
    r.filterModifier[kFilterModEnvAmount] = -20;
    r.filterModifier[kFilterModSustain] = 20;
    r.vibrato[kVibratoSource] = 3;
    r.vibrato[kVibratoDepth] = 60;
    if (level >= 2) {
        struct Route {
            int8_t source, amount, destination;
        };
        const Route routes[] = {{1, 80, 6},  {22, 60, 31}, {23, -90, 115}, {3, 100, 30},
                                {1, 70, 2},  {22, 50, 102}, {23, 50, 80}};
        for (size_t k = 0; k < std::size(routes); ++k) {
            r.modSlot[k][kModSource] = routes[k].source;
            r.modSlot[k][kModAmount] = routes[k].amount;
            r.modSlot[k][kModDestination] = routes[k].destination;
        }
        r.globalLfo[0][kGlobalLfoSpeed] = 80;
        r.globalLfo[1][kGlobalLfoSpeed] = 30;
        r.globalLfo[1][kGlobalLfoShape] = 2;
    }
    r.prop.velocityToVolume = static_cast<int8_t>(level == 1 ? -40 : 30);
    e.apply();
}

// Notes started, released and re-pressed over 2,000 ticks with the wheel and pressure moving,
// two record edits mid-way and the matrix's routes changed; then the release tails.
uint64_t trace(int level)
{
    Engine e;
    buildPreset(e, level);
    PresetRecord& r = e.record();
    ChannelState& ch = e.host.channel(0);
    Hash h;
    const int keys[] = {36, 48, 55, 60, 64, 67, 72, 79, 84, 91, 40, 43};
    for (int step = 0; step < 12; ++step) {
        e.noteOn(keys[step], 30 + 8 * step);
        ch.controllers[1] = 0.1f * step;
        ch.pressure = 0.05f * step;
        for (int t = 0; t < 40; ++t) {
            e.run(1);
            hashVoices(e, h);
        }
        if (step % 3 == 2)
            e.noteOff(keys[step - 2]);
        if (step == 6) {
            r.layer[0].filter[kFilterCutoff] = 90;
            r.layer[1].amp[kAmpPan] = 100;
        }
        if (step == 8 && level >= 2) {
            r.modSlot[1][kModAmount] = 0;       // a route off: its sum must fall back to 0
            r.modSlot[6][kModDestination] = 31; // two routes into one destination
        }
    }
    for (int k : keys)
        e.noteOff(k);
    for (int t = 0; t < 1500; ++t) {
        e.run(1);
        hashVoices(e, h);
    }
    h.add(e.left.data(), e.left.size() * sizeof(float));
    h.add(e.right.data(), e.right.size() * sizeof(float));
    return h.h;
}

TEST(VoiceTrace, EveryVoiceValueAtEveryTickIsUnchanged)
{
    const uint64_t recorded[] = {0x14caf7ba7e198fd9ull, 0x56681467fff03e49ull, 0x2e81e0c3651046c1ull,
                                 0xf9d4fe31f1267bcbull};
    for (int level = 0; level < 4; ++level) {
        const uint64_t got = trace(level);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(got));
        EXPECT_EQ(got, recorded[level]) << "feature level " << level << ": " << text;
    }
}

} // namespace
} // namespace orvan::synthtest
