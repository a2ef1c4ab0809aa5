/*
 * Applies edited preset records to fresh engines and checks what reaches the effect units: which
 * are active, their modes and their gains. The engine tests share one path: edit e.record(), call
 * apply(), then read the units through e.state(). Some values are there straight after apply(),
 * others only once blocks have rendered, so the tests that need those play a note and run ticks
 * first. The last test drives a Delay by itself, without an engine.
 */
#include "tests/engine/synth/EngineFixture.h"

#include "engine/preset/PresetBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvan::synthtest {
namespace {

using namespace preset;

TEST(ChainUnits, SwitchingUnitsTakesTheLockOnceAndFollowsTheContextBits)
{
    struct Case {
        const char* what;
        std::function<void(PresetRecord&)> edit;
        bool reverb, masterDelay, layerDelay;
        int locks;
    };
    // The lock counts are relative to the state the first row pins: reverb active, both delays
    // off. A row whose units end in that same state expects no lock, even if its bytes were
    // edited.
    const Case cases[] = {
        {"nothing changed", [](PresetRecord&) {}, true, false, false, 0},
        {"reverb bypassed", [](PresetRecord& r) { r.bank.moduleBytes[kModuleReverb] = 2; }, false, false, false, 1},
        {"reverb locked only", [](PresetRecord& r) { r.bank.moduleBytes[kModuleReverb] = 1; }, true, false, false, 0},
        {"reverb off", [](PresetRecord& r) { r.reverb[kReverbOn] = 0; }, false, false, false, 1},
        {"layer delay on", [](PresetRecord& r) { r.layer[0].delay[kDelayOn] = 1; }, true, false, true, 1},
        {"layer delay switched off by the feature matrix", [](PresetRecord& r) {
             r.layer[0].delay[kDelayOn] = 1;
             r.featureMatrix[0][FeatureMatrix::kDelay] = 1;
         }, true, false, false, 0},
        {"master delay on keeps the layer delay off", [](PresetRecord& r) {
             r.layer[0].delay[kDelayOn] = 1;
             r.masterDelay[kDelayOn] = 1;
         }, true, true, false, 1},
        {"master delay bypassed: neither delay", [](PresetRecord& r) {
             // The master delay's on byte keeps the layer delay off even while the master delay is
             // bypassed. Neither unit leaves its starting state, so no lock is expected.
             r.layer[0].delay[kDelayOn] = 1;
             r.masterDelay[kDelayOn] = 1;
             r.bank.moduleBytes[kModuleMasterDelay] = 2;
         }, true, false, false, 0},
        {"all at once, with another voice filter", [](PresetRecord& r) {
             // Switching several units in one application must share a single lock, not take one
             // for each unit.
             r.reverb[kReverbOn] = 0;
             r.masterDelay[kDelayOn] = 1;
             r.layer[1].delay[kDelayOn] = 1;
             r.layer[0].filter[kFilterType] = 24;
         }, false, true, false, 1},
        {"reverb, filter and delay parameters only", [](PresetRecord& r) {
             r.reverb[kReverbType] = 2;
             r.reverb[kReverbPredelay] = 90;
             r.reverb[kReverbDecay] = 100;
             r.reverb[kReverbMix] = 120;
             r.masterFilter[kMasterFilterType] = 4;
             r.masterFilter[kMasterFilterCutoff] = 10;
             r.masterDelay[kDelayTime] = 33;
         }, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        // Zeroed after construction, so that only locks taken by the application below are
        // counted.
        e.host.locks = e.host.unlocks = 0;
        c.edit(e.record());
        e.apply();
        EXPECT_EQ(e.host.locks, c.locks);
        EXPECT_EQ(e.host.unlocks, e.host.locks);
        const MasterSection& m = e.state().master;
        EXPECT_EQ(m.reverb.isActive(), c.reverb);
        EXPECT_EQ(m.delay.isActive(), c.masterDelay);
        EXPECT_EQ(e.state().layers[0].delay.isActive(), c.layerDelay);
        e.host.locks = 0;
        e.apply();
        EXPECT_EQ(e.host.locks, 0) << "a second application changes nothing";
    }
}

TEST(ChainUnits, PresetBytesReachTheReverb)
{
    Engine e;
    PresetRecord& r = e.record();
    r.reverb[kReverbType] = 2;
    r.reverb[kReverbPredelay] = 64;
    r.reverb[kReverbMix] = 127;
    r.reverb[kReverbDecay] = 90;
    e.apply();
    const Reverb& reverb = e.state().master.reverb;
    EXPECT_EQ(reverb.value(Reverb::kRoomType), 2.0f);
    // Pre-delay is the square of the byte's share of 127: 64 gives about 0.504, squared about
    // 0.254. It is already there after apply(), before anything has rendered.
    EXPECT_FLOAT_EQ(reverb.value(Reverb::kPreDelay), (64.0f / 127.0f) * (64.0f / 127.0f));

    // The block-rate values arrive with the next master-chain block.
    e.noteOn(60);
    e.run(12);
    float left[Engine::kTick] = {}, right[Engine::kTick] = {};
    // Both channels get the last tick of e.left. The run above must have left at least kTick
    // samples there, or the index would fall before the start.
    for (int i = 0; i < Engine::kTick; ++i)
        left[i] = right[i] = e.left[e.left.size() - Engine::kTick + i];
    float* pair[2] = {left, right};
    e.engine().renderer().postRender(pair, Engine::kTick);
    // Decay follows the same square law, 90 giving about 0.502, while a mix byte of 127 means
    // fully wet with no dry signal left.
    EXPECT_FLOAT_EQ(reverb.value(Reverb::kDecay), (90.0f / 127.0f) * (90.0f / 127.0f));
    EXPECT_FLOAT_EQ(reverb.wet(), 1.0f);
    EXPECT_EQ(reverb.dry(), 0.0f);
}

TEST(ChainUnits, MasterFilterTypeByteSelectsTheLadderMode)
{
    struct Case {
        int8_t type;
        int32_t mode;
    };
    // The byte is not the mode itself: 2 selects mode 3 and 5 selects mode 7. Bytes beyond either
    // end get the mode of that end, so 127 acts like 14 and -7 like 0.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {5, 7}, {6, 8}, {14, 19}, {127, 19}, {-7, 0}};
    for (const Case& c : cases) {
        // Cast to int because a streamed int8_t prints as a character, not as a number.
        SCOPED_TRACE(int(c.type));
        Engine e;
        e.record().masterFilter[kMasterFilterType] = c.type;
        e.apply();
        EXPECT_EQ(e.state().master.filter.mode(), c.mode);
    }
}

// Layer slots take their gains from the preset, master slots at every block (with modulation).
TEST(ChainUnits, InsertSlotsWriteTheirUnitsDryAndWetGains)
{
    struct Case {
        const char* what;
        bool master;
        EffectType type;
        int8_t dry, wet;
        float expectedDry, expectedWet;
    };
    // A gain is the byte divided by 127, and a negative byte gives 0. The stereo enhancer and the
    // gate ignore these bytes and stay at dry 0 and wet 1.
    const Case cases[] = {
        {"layer phaser", false, EffectType::kPhaser, 100, 30, 100.0f / 127.0f, 30.0f / 127.0f},
        {"layer degrader, negative dry", false, EffectType::kDegrader, -20, 127, 0.0f, 1.0f},
        {"layer stereo enhancer keeps its own gains", false, EffectType::kStereoEnhancer, 10, 10, 0.0f, 1.0f},
        {"master analog phaser", true, EffectType::kAnalogPhaser, 64, 90, 64.0f / 127.0f, 90.0f / 127.0f},
        {"master distortion, negative wet", true, EffectType::kDistortion, 127, -1, 1.0f, 0.0f},
        {"master gate keeps its own gains", true, EffectType::kGate, 10, 10, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        InsertSlotSection& s = c.master ? e.record().masterInsert[0] : e.record().layer[0].insert[0];
        s.header[kInsertOn] = 1;
        s.header[kInsertType] = static_cast<int8_t>(c.type);
        // Parameters are stored in one row per effect type, so the gains must go into the row that
        // the type byte above selects.
        s.params[static_cast<int>(c.type)][kEffectDry] = c.dry;
        s.params[static_cast<int>(c.type)][kEffectWet] = c.wet;
        e.apply();
        e.noteOn(60);
        // Master slots write their gains as blocks render, so the run has to come before the gains
        // are read.
        e.run(8);
        Module* unit = (c.master ? e.state().master.insert[0] : e.state().layers[0].insert[0]).unitFor(c.type);
        ASSERT_TRUE(unit);
        EXPECT_FLOAT_EQ(unit->dry(), c.expectedDry);
        EXPECT_FLOAT_EQ(unit->wet(), c.expectedWet);
    }
}

// A preset may switch a delay on before the host has set its rate.
TEST(ChainUnits, ADelaySwitchedOnWithoutARateStartsWhenTheRateComes)
{
    Delay d;
    // activate() reports failure without a rate, yet the request is remembered: setting the rate
    // below makes the delay active and gives it a line of five seconds, 220,500 samples at 44,100
    // Hz.
    EXPECT_FALSE(d.activate());
    EXPECT_EQ(d.lineLength(), 0);
    d.setSampleRate(44100.0f);
    EXPECT_TRUE(d.isActive());
    EXPECT_EQ(d.lineLength(), 5 * 44100);
    d.deactivate();
    // After deactivate() no request is pending, so a new rate alone must not start the delay. The
    // next activate() sizes the line for the new rate, 240,000 samples.
    d.setSampleRate(48000.0f);
    EXPECT_FALSE(d.isActive()) << "switched off stays off";
    EXPECT_TRUE(d.activate());
    EXPECT_EQ(d.lineLength(), 5 * 48000);
}

} // namespace
} // namespace orvan::synthtest
