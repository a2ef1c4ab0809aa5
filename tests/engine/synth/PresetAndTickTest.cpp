/*
 * Checks how preset bytes, controllers and notes turn into engine state and sound. Some tests go
 * through apply(), which settles filters, units and the slot mask; others edit the record during a
 * note and expect the next control tick to pick the change up without it. Where a result must be
 * identical and not just near, floats are compared by their bits. Several tests build two or more
 * engines that differ in one setting, so that a difference between them shows the effect of that
 * setting alone.
 */
#include "tests/engine/synth/EngineFixture.h"

#include "engine/preset/PresetBytes.h"
#include "engine/synth/ModDestination.h"
#include "engine/synth/Modifier.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace orvan::synthtest {
namespace {

using namespace preset;

TEST(PresetApplication, TheLockIsTakenOnlyForRealChanges)
{
    struct Case {
        const char* what;
        int8_t filterType;
        int expectedLocks;
    };
    const Case cases[] = {
        {"same filter module, another mode", 5, 0},
        {"the multi-stage filter takes the voice memory", 12, 1},
        {"the comb filter", 24, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.apply();
        // The first apply takes on the initial preset and may lock; clearing the counts here
        // leaves only the later calls to be judged.
        e.host.locks = e.host.unlocks = 0;
        e.apply();
        EXPECT_EQ(e.host.locks, 0) << "nothing changed";
        e.record().layer[0].filter[kFilterType] = c.filterType;
        e.record().masterDelay[kDelayOn] = 0;
        e.apply();
        EXPECT_EQ(e.host.locks, c.expectedLocks);
        EXPECT_EQ(e.host.unlocks, e.host.locks);
        Layer& l = e.state().layers[0];
        // Whichever filter was chosen, it must also be the one holding the voice memory, with room
        // for all 160 voices of the pool.
        EXPECT_EQ(l.currentFilter, l.memoryFilter);
        EXPECT_EQ(l.currentFilter->voiceCount(), 160);
    }
    Engine e;
    e.host.locks = 0;
    e.record().masterDelay[kDelayOn] = 1; // activating a unit allocates: one lock for all of it
    e.record().layer[0].filter[kFilterType] = 24;
    e.apply();
    EXPECT_EQ(e.host.locks, 1);
    EXPECT_TRUE(e.state().master.delay.isActive());
}

TEST(PresetApplication, SourcesSoloAndMute)
{
    Engine e;
    e.selectWaveform(2, "BASIC_SINE");
    struct Case {
        const char* what;
        int8_t mute[4], solo[4];
        // Bit i stands for slot i. Muting slot 1 clears 0x2 from 0xF and leaves 0xD. A solo
        // replaces the mute rule, so slot 2 alone gives 0x4 although it is muted, and slots 0 and
        // 3 give 0x1 + 0x8 = 0x9.
        int32_t mask;
    };
    const Case cases[] = {
        {"all", {0, 0, 0, 0}, {0, 0, 0, 0}, 0xF},
        {"slot 1 muted", {0, 1, 0, 0}, {0, 0, 0, 0}, 0xD},
        {"slot 2 soloed and muted", {0, 0, 1, 0}, {0, 0, 1, 0}, 0x4},
        {"two soloed", {0, 0, 0, 0}, {1, 0, 0, 1}, 0x9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i) {
            e.record().osc[i][kOscMute] = c.mute[i];
            e.record().osc[i][kOscSolo] = c.solo[i];
        }
        e.apply();
        EXPECT_EQ(e.state().renderMask.load(), c.mask);
    }

    // A layer on whose selected slots are all empty is not playable and starts nothing.
    LayerSection& l = e.record().layer[1];
    l.prop[kLayerOn] = 1;
    l.srcs[1] = l.srcs[3] = 1;
    // Set to 1 beforehand so that the 0 found after apply() must have been written by it.
    l.prop[kLayerPlayable] = 1;
    e.apply();
    EXPECT_EQ(l.prop[kLayerPlayable], 0);
    // Layer 0 would answer the note itself, so it is switched off to leave layer 1 as the
    // candidate.
    e.record().layer[0].prop[kLayerOn] = 0;
    e.apply();
    e.noteOn(60);
    EXPECT_EQ(e.pool().activeCount(), 0);
}

TEST(ModulationMatrix, SourcesSumIntoDestinations)
{
    Engine e;
    ChannelState& midi = e.host.channel(0);
    midi.controllers[1] = 0.5f;
    midi.controllers[17] = 0.25f;
    e.host.parameters[30] = 0.75f;
    struct Record {
        int8_t source, amount, destination;
    };
    // A valid record adds its source times amount / 127 to its destination: 64 gives 0.25 * 64 /
    // 127, about 0.126. For the level the source is squared first, 0.5 to 0.25, and the inverted
    // source is 1 minus that square, 0.75, not the square of 1 - 0.5.
    const struct {
        const char* what;
        Record records[3];
        int destination;
        float expected;
    } cases[] = {
        {"mod wheel", {{1, 127, 2}}, 2, 0.5f},
        {"to the level the source is squared", {{1, 127, 6}}, 6, 0.25f},
        {"inverted mod wheel, squared first", {{2, 127, 6}}, 6, 0.75f},
        {"two records add", {{1, 127, 30}, {7, -127, 30}}, 30, 0.25f},
        {"controller 17, half amount", {{7, 64, 4}}, 4, 0.25f * 64.0f / 127.0f},
        {"host parameter 30", {{16, 127, 9}}, 9, 0.75f},
        {"source and destination out of range are ignored", {{24, 127, 9}, {1, 127, 127}, {1, 127, -3}}, 9, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One engine serves all cases, so the records of the previous case are cleared before new
        // ones are written.
        std::memset(e.record().modSlot, 0, sizeof e.record().modSlot);
        for (int i = 0; i < 3; ++i) {
            e.record().modSlot[i][kModSource] = c.records[i].source;
            e.record().modSlot[i][kModAmount] = c.records[i].amount;
            e.record().modSlot[i][kModDestination] = c.records[i].destination;
        }
        e.engine().controlTick().matrix().update();
        EXPECT_NEAR(e.state().mod[c.destination], c.expected, 1e-6f);
    }
}

TEST(ControlTick, LevelFollowsDestinationSix)
{
    auto level = [](int8_t amount) {
        Engine e;
        e.host.channel(0).controllers[1] = 0.5f;
        e.record().modSlot[0][kModSource] = 1;
        e.record().modSlot[0][kModAmount] = amount;
        e.record().modSlot[0][kModDestination] = dest::kLayerLevel;
        e.noteOn(60);
        e.run(30);
        return e.voice(0).params->targetGain[0];
    };
    EXPECT_NEAR(level(127) / level(0), 0.75f * 0.75f, 1e-5f);
}

TEST(ControlTick, FilterModifierDestinationsActOnlyWhileOn)
{
    struct Case {
        const char* what;
        bool modifierOn;
        int destination;
        bool moves;
    };
    const Case cases[] = {
        {"cutoff with the modifier off", false, dest::kCutoff, false},
        {"cutoff with the modifier on", true, dest::kCutoff, true},
        {"layer cutoff, always", false, dest::kLayerCutoffFirst, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cutoff = [&](int8_t amount) {
            Engine e;
            e.record().filterModifier[kFilterModOn] = c.modifierOn ? 1 : 0;
            // Without envelope influence the cutoff depends on the modulation under test, not on
            // how far the envelope has got.
            e.record().layer[0].filter[kFilterEnvAmount] = 0;
            e.record().modSlot[0][kModSource] = 1;
            e.record().modSlot[0][kModAmount] = amount;
            e.record().modSlot[0][kModDestination] = int8_t(c.destination);
            e.host.channel(0).controllers[1] = 1.0f;
            e.noteOn(64);
            e.run(400); // long enough for the cutoff smoother to settle
            return e.state().layers[0].currentFilter->voiceValue(e.voice(0).slot, 0);
        };
        const float base = cutoff(0);
        EXPECT_EQ(cutoff(60) > base + 0.05f, c.moves) << base;
    }
}

TEST(ControlTick, KeyTrackingZeroIgnoresKeyAndBend)
{
    auto step = [](int key, float bend, int8_t tracking) {
        Engine e;
        e.record().osc[0][kOscKeyTracking] = tracking;
        // Full bend reaches 12 semitones, an octave, which doubles the oscillator step. At 0.1
        // semitone a tick that takes 120 ticks, so 150 are enough.
        e.record().pitchBend[kBendUp] = 12;
        e.engine().notes().pitchBend(0, bend);
        e.noteOn(key);
        e.run(150); // the bend follower moves 0.1 semitone a tick
        return e.state().slots[0].oscillator[0].voiceStep(e.voice(0).slot);
    };
    EXPECT_FLOAT_EQ(step(40, 0.0f, 0), step(90, 1.0f, 0));
    EXPECT_NEAR(step(60, 1.0f, 100) / step(60, 0.0f, 100), 2.0f, 1e-4f);
}

// Compares bits because == would accept -0.0 for 0.0. One VelocitySensitivity is prepared per
// sensitivity and asked for all 128 velocities, and it must agree with velocityFactor, which takes
// both values at each call.
TEST(ControlTick, VelocitySensitivityMatchesTheFactorToTheBit)
{
    for (float s : {-1.0f, -0.37f, -0.0f, 0.0f, 1e-7f, 0.4f, 1.0f}) {
        const VelocitySensitivity sensitivity = VelocitySensitivity::of(s);
        for (int velocity = 0; velocity <= 127; ++velocity) {
            const float v = static_cast<float>(velocity) / 127.0f;
            ASSERT_EQ(std::bit_cast<uint32_t>(sensitivity.at(v)), std::bit_cast<uint32_t>(velocityFactor(s, v)))
                << "s " << s << ", velocity " << velocity;
        }
    }
}

TEST(ControlTick, LayerAndSlotValuesAreTakenAfreshAtEveryTick)
{
    Engine e;
    e.record().osc[1][kOscVolume] = 30; // slot 1 is not played: its units get no calls
    e.noteOn(60);
    e.run(100);
    // p refers to the live voice parameters, so the old gains have to be copied before the run
    // changes them.
    const VoiceParams& p = *e.voice(0).params;
    const float before[2] = {p.targetGain[0], p.targetGain[1]};
    VaOscillator& played = e.state().slots[0].oscillator[0];
    VaOscillator& idle = e.state().slots[1].oscillator[0];
    const float idleGain = idle.value(VaOscillator::kGain);

    // No apply() follows these edits: the next tick has to take them from the record itself.
    e.record().layer[0].amp[kAmpPan] = 127;
    e.record().osc[0][kOscVolume] = 50;
    e.run(1);
    EXPECT_LT(p.targetGain[0], before[0] * 0.5f) << "the pan moved right at the next tick";
    EXPECT_GT(p.targetGain[1], before[1]);
    EXPECT_FLOAT_EQ(played.value(VaOscillator::kGain), 50.0f / 127.0f);
    EXPECT_EQ(idle.value(VaOscillator::kGain), idleGain);
}

// A voice slot played again by another key takes that key's pan, to the bit, as when the
// same key played it before: nothing of the earlier note's pan is kept.
TEST(ControlTick, AReusedVoiceTakesItsOwnPan)
{
    auto gainsAfter = [](int firstKey) {
        Engine e;
        LayerSection& ls = e.record().layer[0];
        // With random pan and spread at 0, the key is what moves the pan, so anything left over
        // from the first note's key would show in the gains.
        ls.amp[kAmpKeyPan] = 100;
        ls.amp[kAmpRandomPan] = 0;
        ls.amp[kAmpSpread] = 0;
        ls.amp[kAmpRelease] = 0;
        e.apply();
        e.noteOn(firstKey);
        e.run(20);
        const int32_t slot = e.voice(0).slot;
        e.noteOff(firstKey);
        // Waits for the release to end so that the slot is free. The limit of 2000 ticks makes a
        // voice that never ends fail the check below instead of hanging the test.
        for (int t = 0; t < 2000 && e.pool().activeCount() > 0; ++t)
            e.run(1);
        EXPECT_EQ(e.pool().activeCount(), 0);
        e.noteOn(90);
        e.run(20);
        EXPECT_EQ(e.voice(0).slot, slot) << "the slot is played again";
        const VoiceParams& p = *e.voice(0).params;
        return std::make_pair(std::bit_cast<uint32_t>(p.targetGain[0]), std::bit_cast<uint32_t>(p.targetGain[1]));
    };
    const auto sameKey = gainsAfter(90);
    for (int firstKey : {30, 64, 100}) {
        SCOPED_TRACE(firstKey);
        EXPECT_EQ(gainsAfter(firstKey), sameKey);
    }
}

// The velocity and key weights a voice is ticked with: changed mid-note they act at the next
// tick as if set from the start, and a slot played again takes its new note's, to the bit.
TEST(ControlTick, VelocityAndKeyWeightsFollowTheLayerAndTheNote)
{
    using Values = std::array<uint32_t, 5>;
    // Gathers both channel gains and the first three filter values of the first active voice as
    // bits, so that == on the arrays means identical floats.
    auto values = [](Engine& e) {
        const Voice& v = e.voice(0);
        const float* f = e.state().layers[0].currentFilter->voiceValues(v.slot);
        return Values{std::bit_cast<uint32_t>(v.params->targetGain[0]), std::bit_cast<uint32_t>(v.params->targetGain[1]),
                      std::bit_cast<uint32_t>(f[0]), std::bit_cast<uint32_t>(f[1]), std::bit_cast<uint32_t>(f[2])};
    };
    auto setUp = [](Engine& e) {
        LayerSection& ls = e.record().layer[0];
        ls.amp[kAmpRelease] = 0;
        ls.filter[kFilterVelocityToCutoff] = 60;
        ls.filter[kFilterVelocityToResonance] = -40;
        ls.filter[kFilterVelocityToEnvAmount] = 50;
        ls.filter[kFilterKeyTracking] = 70;
        e.apply();
    };
    struct Edit {
        const char* what;
        // Returns the address of the byte in whichever record it is given, so one edit can be made
        // in two engines.
        int8_t* (*byte)(PresetRecord&);
        int8_t value;
    };
    const Edit edits[] = {
        {"amp velocity", [](PresetRecord& r) { return &r.layer[0].amp[kAmpVelocity]; }, -90},
        {"velocity to cutoff", [](PresetRecord& r) { return &r.layer[0].filter[kFilterVelocityToCutoff]; }, -20},
        {"velocity to resonance",
         [](PresetRecord& r) { return &r.layer[0].filter[kFilterVelocityToResonance]; }, 90},
        {"velocity to envelope amount",
         [](PresetRecord& r) { return &r.layer[0].filter[kFilterVelocityToEnvAmount]; }, -70},
        {"key tracking", [](PresetRecord& r) { return &r.layer[0].filter[kFilterKeyTracking]; }, -100},
        {"preset velocity", [](PresetRecord& r) { return &r.prop.velocityToVolume; }, 110},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        Engine fromStart, midNote;
        setUp(fromStart);
        setUp(midNote);
        *edit.byte(fromStart.record()) = edit.value;
        fromStart.noteOn(72, 45);
        midNote.noteOn(72, 45);
        fromStart.run(30);
        // midNote plays 29 ticks with the old byte and one with the new, so both engines are 30
        // ticks into the note when they are compared. The check against before rules out an edit
        // that had no effect at all.
        midNote.run(29);
        const Values before = values(midNote);
        *edit.byte(midNote.record()) = edit.value;
        midNote.run(1);
        EXPECT_NE(values(midNote), before);
        EXPECT_EQ(values(midNote), values(fromStart));
    }
    // A slot played again by another note, at another velocity.
    auto after = [&](int firstKey, int firstVelocity) {
        Engine e;
        setUp(e);
        e.noteOn(firstKey, firstVelocity);
        e.run(20);
        const int32_t slot = e.voice(0).slot;
        e.noteOff(firstKey);
        for (int t = 0; t < 2000 && e.pool().activeCount() > 0; ++t)
            e.run(1);
        e.noteOn(50, 100);
        e.run(20);
        EXPECT_EQ(e.voice(0).slot, slot) << "the slot is played again";
        return values(e);
    };
    // The second note is the same in all three calls; first the earlier key differs, then the
    // earlier velocity, so each kind of leftover is tested alone.
    const Values same = after(50, 100);
    EXPECT_EQ(after(80, 100), same);
    EXPECT_EQ(after(50, 30), same);
}

TEST(ControlTick, EffectModulationFallsToZeroWhenTheLfoRoutingsGo)
{
    Engine e;
    int8_t* lfo = e.record().layer[0].lfo[0];
    lfo[kLfoRate] = 80;
    lfo[kLfoDepth] = 127;
    lfo[kLfoToInsert0] = 100;
    lfo[kLfoToInsert1] = 60;
    e.apply();
    e.noteOn(60);
    e.run(50);
    const Layer& layer = e.state().layers[0];
    EXPECT_GT(layer.lfoFxMod[0], 0.0f);
    EXPECT_GT(layer.lfoFxMod[1], 0.0f);
    // lfo points into the record, so the edit is in place for the next tick without apply(). That
    // one tick must bring both values to exactly 0, not let them fade.
    lfo[kLfoToInsert0] = lfo[kLfoToInsert1] = 0;
    e.run(1);
    EXPECT_EQ(layer.lfoFxMod[0], 0.0f);
    EXPECT_EQ(layer.lfoFxMod[1], 0.0f);
}

TEST(Render, OutputGainFollowsVolumeAndControllers)
{
    Engine e;
    ChannelState& midi = e.host.channel(0);
    struct Case {
        int8_t volume, step;
        float cc7, cc11, expected;
    };
    // Volume enters as 2 * volume / 127, squared: 64 gives about 1.016 and 127 gives 4. In the
    // second case a controller at 0.5 halves the gain, in the third it quarters it.
    const Case cases[] = {
        {64, 1, 1.0f, 1.0f, (128.0f / 127.0f) * (128.0f / 127.0f)},
        {127, 1, 0.5f, 1.0f, 4.0f * 0.5f},
        {64, 0, 1.0f, 0.5f, (128.0f / 127.0f) * (128.0f / 127.0f) * 0.25f},
        {0, 1, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        e.record().prop.outputVolume = c.volume;
        e.record().bank.outputGainStep = c.step;
        midi.controllers[7] = c.cc7;
        midi.controllers[11] = c.cc11;
        float block[2][64] = {};
        float* pair[2] = {block[0], block[1]};
        // The gain goes to the host through setOutputGainTarget, so a silent block is enough to
        // read it.
        e.engine().renderer().postRender(pair, 64);
        EXPECT_NEAR(e.host.outputGain, c.expected, 1e-5f);
    }
}

// A voice whose slot waits for its start delay is kept, silent, and sounds once its age
// passes the delay; a voice whose only slot is muted neither sounds nor waits, so it is freed.
TEST(Render, StartDelaysKeepVoicesAndMutedSlotsFreeThem)
{
    // The filter's denormal guard leaves traces far below audibility on a waiting voice.
    auto silent = [](const std::vector<float>& x, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (std::fabs(x[i]) > 1e-9f)
                return false;
        return true;
    };
    {
        Engine e;
        e.record().osc[0][kOscStartDelay] = 20;
        e.apply();
        e.noteOn(60);
        e.run(15);
        EXPECT_EQ(e.pool().activeCount(), 1);
        EXPECT_TRUE(silent(e.left, 0, e.left.size()));
        e.run(15);
        EXPECT_EQ(e.pool().activeCount(), 1);
        // Skips the first 15 ticks, 660 samples, which were silent, so the sound must come from
        // the second 15.
        EXPECT_FALSE(silent(e.left, 15 * Engine::kTick, e.left.size()));
    }
    {
        Engine e;
        e.record().osc[0][kOscMute] = 1;
        e.apply();
        e.noteOn(60);
        e.run(3);
        EXPECT_EQ(e.pool().activeCount(), 0);
        EXPECT_TRUE(silent(e.left, 0, e.left.size()));
    }
}

} // namespace
} // namespace orvan::synthtest
