// The master chain as a host hears it: the reverb's tail and its bypass, the limiter's
// ceiling, the master filter under its host parameters, and preset loads that switch units.

#include "tests/chainhost/ChainHostSupport.h"

#include <algorithm>
#include <functional>

namespace orvan::chainhost {
namespace {

using namespace preset;

// The built-in room: decay byte 46 of a medium room is (46/127)^2 x 13.8 + 0.2 seconds.
double roomDecay(int type, int byte)
{
    static constexpr double kFactor[3] = {4.3, 13.8, 17.8};
    const double p = double(byte) / 127.0;
    return p * p * kFactor[type] + 0.2;
}

TEST(MasterChainThroughHost, AShortNoteLeavesADecayingReverbTailUnlessTheReverbIsBypassed)
{
    struct Case {
        const char* what;
        std::function<void(PresetRecord&)> edit;
        double decay;        // expected RT60 in seconds, 0: no tail
        float hostDecay = -1; // "Reverb.decay" set by the host after the load
    };
    const Case cases[] = {
        {"built-in room", [](PresetRecord&) {}, roomDecay(1, 46)},
        {"context byte 1 only locks", [](PresetRecord& r) { r.bank.moduleBytes[kModuleReverb] = 1; }, roomDecay(1, 46)},
        {"context byte 2 bypasses", [](PresetRecord& r) { r.bank.moduleBytes[kModuleReverb] = 2; }, 0.0},
        {"context byte 3 locks and bypasses", [](PresetRecord& r) { r.bank.moduleBytes[kModuleReverb] = 3; }, 0.0},
        {"reverb switched off", [](PresetRecord& r) { r.reverb[kReverbOn] = 0; }, 0.0},
        {"small room", [](PresetRecord& r) { r.reverb[kReverbType] = 0; r.reverb[kReverbDecay] = 70; }, roomDecay(0, 70)},
        {"large hall", [](PresetRecord& r) { r.reverb[kReverbType] = 2; r.reverb[kReverbDecay] = 60; }, roomDecay(2, 60)},
        {"host sets the decay", [](PresetRecord&) {}, 0.0, 0.6f},
        {"other contexts bypassed", [](PresetRecord& r) {
             r.bank.moduleBytes[kModuleMasterFilter] = 2;
             r.bank.moduleBytes[kModuleMasterDelay] = 2;
         }, roomDecay(1, 46)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = initialRecord();
        r->layer[0].amp[kAmpRelease] = 0; // the note stops at once: what follows is the reverb's
        c.edit(*r);
        auto p = loadOrvan();
        ASSERT_TRUE(p);
        loadRecord(*p, *r);
        double decay = c.decay;
        if (c.hostDecay >= 0.0f)
            decay = roomDecay(1, setNamedParameter(*p, "Reverb.decay", c.hostDecay));
        p->resume();
        p->noteOn(0, 60, 100);
        p->noteOff(int64_t(0.1 * kRate), 60);
        const auto out = p->renderSeconds(4.0);
        const double during = rms(slice(out[0], 0.02, 0.1));
        ASSERT_GT(during, 0.01);
        const double tail = rms(slice(out[0], 0.5, 0.7));
        const double rt = decayTime(out[0], 0.3);
        if (decay > 0.0) {
            EXPECT_GT(tail, 1e-4);
            EXPECT_NEAR(rt, decay, decay * 0.2);
        } else {
            EXPECT_LT(tail, 1e-5);
        }
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}


// The output gain follows the limiter, so the ceiling a host sees is 0.9 x the output gain.
TEST(MasterChainThroughHost, TheLimiterHoldsALoudChordAtItsCeiling)
{
    struct Case {
        const char* what;
        std::function<void(PresetRecord&)> edit;
    };
    const Case cases[] = {
        {"built-in sound", [](PresetRecord&) {}},
        {"output volume 40", [](PresetRecord& r) { r.prop.outputVolume = 40; }},
        {"master delay with long feedback", [](PresetRecord& r) {
             int8_t* d = r.masterDelay;
             d[kDelayOn] = 1; d[kDelayType] = 1; d[kDelayMix] = 90; d[kDelayTime] = 5; d[kDelayFeedback] = 120;
             d[kDelayHighCut] = 127; d[kDelayLowCut] = 0;
         }},
        {"resonant master filter", [](PresetRecord& r) {
             int8_t* f = r.masterFilter;
             f[kMasterFilterOn] = 1; f[kMasterFilterType] = 0; f[kMasterFilterCutoff] = 70; f[kMasterFilterResonance] = 127;
         }},
        {"wet reverb", [](PresetRecord& r) { r.reverb[kReverbMix] = 100; r.reverb[kReverbDecay] = 90; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = initialRecord();
        r->prop.presetVolume = 127;
        r->layer[0].amp[kAmpVolume] = 127;
        c.edit(*r);
        auto p = loadOrvan();
        ASSERT_TRUE(p);
        loadRecord(*p, *r);
        p->resume();
        for (int k = 0; k < 12; ++k)
            p->noteOn(k, 36 + 5 * k, 127);
        const auto out = p->renderSeconds(2.0);
        const double volume = r->prop.outputVolume * 2.0 / 127.0;
        const double ceiling = 0.9 * volume * volume;
        const double loudest = std::max(peak(out[0]), peak(out[1]));
        EXPECT_LE(loudest, ceiling * (1.0 + 1e-6));
        EXPECT_GT(loudest, ceiling * 0.9) << "the chord reaches the ceiling";
        EXPECT_GT(rms(out[0]), ceiling * 0.2) << "limited, not muted";
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}

// A bright saw without voice filter or reverb, so the master filter alone shapes it.
std::unique_ptr<PresetRecord> brightSawRecord()
{
    auto r = sineRecord();
    std::memset(r->oscName(0), 0, PresetRecord::kOscNameSize);
    std::strcpy(r->oscName(0), "OSC/BASIC_SAW");
    r->reverb[kReverbOn] = 0;
    r->masterFilter[kMasterFilterType] = 2; // the four-pole low pass
    return r;
}

struct Harmonics {
    double fundamental, fourth, high;
};

Harmonics harmonicsOf(const std::vector<float>& x)
{
    return {toneAmplitude(x, 110.0), toneAmplitude(x, 440.0), toneAmplitude(x, 3520.0)};
}

// The host moves "Filter.cutoff" while a note holds; every block reads it.
TEST(MasterChainThroughHost, TheMasterFilterCutoffParameterShapesTheSpectrum)
{
    auto r = brightSawRecord();
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    loadRecord(*p, *r);
    p->resume();
    p->noteOn(0, 45, 100);
    p->renderSeconds(0.3);
    const Harmonics open = harmonicsOf(p->renderSeconds(0.5)[0]);
    ASSERT_GT(open.high, open.fundamental * 0.01);

    setNamedParameter(*p, "Filter.enabled", 1.0f);
    struct Step {
        float cutoff;
        double highBelowDb; // the 32nd harmonic at least this far below its open level
        double highAboveDb; // and at most this far
    };
    const Step steps[] = {{1.0f, -0.5, 0.5}, {0.7f, 0.3, 5.0}, {0.5f, 10.0, 30.0}, {0.3f, 40.0, 75.0}, {0.2f, 60.0, 100.0}};
    double previousHigh = 1e9;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.cutoff);
        setNamedParameter(*p, "Filter.cutoff", s.cutoff);
        p->renderSeconds(0.1); // the filter settles
        const Harmonics h = harmonicsOf(p->renderSeconds(0.5)[0]);
        const double drop = decibels(open.high) - decibels(h.high);
        EXPECT_GE(drop, s.highBelowDb);
        EXPECT_LE(drop, s.highAboveDb);
        EXPECT_LT(h.high, previousHigh);
        previousHigh = h.high;
        EXPECT_NEAR(decibels(h.fundamental), decibels(open.fundamental), 3.0) << "the fundamental passes";
    }
    EXPECT_LT(harmonicsOf(p->renderSeconds(0.5)[0]).fourth, open.fourth * 0.5) << "440 Hz lies above the lowest cutoff";

    setNamedParameter(*p, "Filter.enabled", 0.0f);
    p->renderSeconds(0.1);
    EXPECT_NEAR(decibels(harmonicsOf(p->renderSeconds(0.5)[0]).high), decibels(open.high), 1.0)
        << "switched off, the saw is bright again";
    EXPECT_EQ(p->violationTotal(), 0u);
}

TEST(MasterChainThroughHost, TheMasterFilterContextBitBypassesIt)
{
    struct Case {
        int8_t context;
        bool filtered;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}}) {
        SCOPED_TRACE(int(c.context));
        auto r = brightSawRecord();
        r->masterFilter[kMasterFilterOn] = 1;
        r->masterFilter[kMasterFilterCutoff] = 50;
        r->bank.moduleBytes[kModuleMasterFilter] = c.context;
        auto p = loadOrvan();
        ASSERT_TRUE(p);
        loadRecord(*p, *r);
        p->resume();
        p->noteOn(0, 45, 100);
        const Harmonics h = harmonicsOf(slice(p->renderSeconds(0.8)[0], 0.3, 0.8));
        if (c.filtered)
            EXPECT_LT(h.high, h.fundamental * 1e-3);
        else
            EXPECT_GT(h.high, h.fundamental * 1e-2);
    }
}

// Layer 1 plays what layer 0 plays, so that a load keeps layer 0's own delay: with a single
// used layer the chunk reader moves it to the master.
void secondLayer(PresetRecord& r)
{
    r.layer[1] = r.layer[0];
}

// Loads that switch the delays, the reverb, the voice filter and the master filter on and off
// while tails still ring: the units are built and freed beside the audio, never in it, and a
// load leaves no old tail behind.
TEST(MasterChainThroughHost, PresetLoadsThatSwitchUnitsStayOffTheAudioThreadHeap)
{
    auto masterDelay = [](PresetRecord& r) {
        int8_t* d = r.masterDelay;
        d[kDelayOn] = 1; d[kDelayType] = 2; d[kDelayMix] = 50; d[kDelayTime] = 6; d[kDelayFeedback] = 90;
        d[kDelayHighCut] = 40;
    };
    auto layerChain = [](PresetRecord& r) {
        secondLayer(r);
        LayerSection& l = r.layer[0];
        l.delay[kDelayOn] = 1; l.delay[kDelayType] = 1; l.delay[kDelayMix] = 60; l.delay[kDelayTime] = 4;
        l.delay[kDelayFeedback] = 70;
        l.filter[kFilterType] = 24; // the comb takes the voice memory
        l.bb[kBandOn] = 1;
        l.bb[1] = l.bb[2] = l.bb[4] = 80;
        r.masterFilter[kMasterFilterOn] = 1;
        r.masterFilter[kMasterFilterCutoff] = 90;
    };
    struct Step {
        const char* what;
        std::function<void(PresetRecord&)> edit;
    };
    const Step steps[] = {
        {"built-in sound, reverb on", [](PresetRecord&) {}},
        {"reverb off, master delay on", [&](PresetRecord& r) { r.reverb[kReverbOn] = 0; masterDelay(r); }},
        {"large hall with a long pre-delay, layer delay, comb, band shaper, master filter",
         [&](PresetRecord& r) { layerChain(r); r.reverb[kReverbType] = 2; r.reverb[kReverbPredelay] = 60; }},
        {"master delay over the layer delay, reverb bypassed", [&](PresetRecord& r) {
             layerChain(r); masterDelay(r); r.bank.moduleBytes[kModuleReverb] = 2;
         }},
        {"everything off, multi-stage voice filter", [](PresetRecord& r) {
             r.reverb[kReverbOn] = 0; r.layer[0].filter[kFilterType] = 12;
         }},
        {"built-in sound again", [](PresetRecord&) {}},
    };
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    p->resume();
    for (int round = 0; round < 2; ++round)
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            auto r = initialRecord();
            s.edit(*r);
            loadRecord(*p, *r); // while the last step's tails ring
            const auto quiet = p->renderSeconds(0.1);
            EXPECT_LT(std::max(peak(quiet[0]), peak(quiet[1])), 1e-6) << "no tail survives a load";
            p->noteOn(0, 57, 110);
            p->noteOn(0, 64, 90);
            const auto held = p->renderSeconds(0.4);
            EXPECT_GT(peak(held[0]), 0.01);
            EXPECT_TRUE(std::all_of(held[0].begin(), held[0].end(), [](float x) { return std::isfinite(x); }));
            p->noteOff(0, 57);
            p->noteOff(0, 64);
            p->renderSeconds(0.15);
        }
    // Loading while resumed re-binds the host parameters, which also sends their controllers
    // out; those events are the parameter layer's, so only the audio calls' rules count here.
    using testhost::ViolationKind;
    for (ViolationKind kind : {ViolationKind::AudioAllocation, ViolationKind::OutputOverrun,
                               ViolationKind::OutputNotWritten, ViolationKind::MxcsrChanged, ViolationKind::X87Changed})
        EXPECT_EQ(p->violationCount(kind), 0u) << testhost::violationKindName(kind);
    if (testhost::allocationTrackingAvailable()) {
        EXPECT_EQ(p->audioThreadAllocations().allocations, 0u);
    }
}

// Delay time byte 10 selects a third of a whole note: 0.667 s at 120 bpm, 0.889 s at 90. Both
// layers play the same tone; at mix 64 wet and dry gains are equal.
TEST(MasterChainThroughHost, DelayEchoesFollowTheirSwitchesAndTheHostTempo)
{
    auto echo = [](int8_t* d) {
        d[kDelayOn] = 1; d[kDelayType] = 1; d[kDelayMix] = 64; d[kDelayTime] = 10; d[kDelayFeedback] = 0;
        d[kDelayHighCut] = 127; d[kDelayLowCut] = 0; d[kDelayModulation] = 0;
    };
    constexpr double kOneLayerOfTwo = 0.70710678 / (1.0 + 0.70710678); // layer 0's echo over the note
    struct Case {
        const char* what;
        std::function<void(PresetRecord&)> edit;
        double tempo;
        double echo; // first echo over the note
    };
    const Case cases[] = {
        {"master delay", [&](PresetRecord& r) { echo(r.masterDelay); }, 120.0, 1.0},
        {"master delay at 90 bpm", [&](PresetRecord& r) { echo(r.masterDelay); }, 90.0, 1.0},
        {"master delay bypassed by its context byte", [&](PresetRecord& r) {
             echo(r.masterDelay); r.bank.moduleBytes[kModuleMasterDelay] = 2;
         }, 120.0, 0.0},
        {"layer delay", [&](PresetRecord& r) { echo(r.layer[0].delay); }, 120.0, kOneLayerOfTwo},
        {"layer delay at 90 bpm", [&](PresetRecord& r) { echo(r.layer[0].delay); }, 90.0, kOneLayerOfTwo},
        {"layer delay switched off by the feature matrix", [&](PresetRecord& r) {
             echo(r.layer[0].delay); r.featureMatrix[0][FeatureMatrix::kDelay] = 1;
         }, 120.0, 0.0},
        {"the master delay stands in for the layer's", [&](PresetRecord& r) {
             echo(r.layer[0].delay); echo(r.masterDelay);
         }, 120.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = sineRecord();
        r->reverb[kReverbOn] = 0;
        r->layer[0].amp[kAmpRelease] = 0;
        secondLayer(*r);
        c.edit(*r);
        auto p = loadOrvan();
        ASSERT_TRUE(p);
        p->config().tempo = c.tempo;
        loadRecord(*p, *r);
        p->resume();
        p->noteOn(0, 69, 100);
        p->noteOff(int64_t(0.1 * kRate), 69);
        const auto out = p->renderSeconds(2.5);
        const double at = 80.0 / c.tempo; // a third of a whole note
        const double note = rms(slice(out[0], 0.02, 0.08));
        ASSERT_GT(note, 0.01);
        EXPECT_LT(rms(slice(out[0], 0.2, at - 0.05)), note * 1e-3) << "silence before the echo";
        const double first = rms(slice(out[0], at + 0.02, at + 0.08));
        EXPECT_NEAR(first / note, c.echo, 0.03);
        EXPECT_LT(rms(slice(out[0], at + 0.2, 2 * at - 0.05)), note * 1e-3) << "no feedback";
        EXPECT_LT(rms(slice(out[0], 2 * at + 0.02, 2 * at + 0.08)), note * 1e-3) << "one echo only";
    }
}

// Hosts that restore their project before they set the rate and block size: the units a preset
// switches on still play once the rate is known.
TEST(MasterChainThroughHost, UnitsSwitchedOnBeforeTheHostSetsItsRatePlay)
{
    auto echo = [](int8_t* d) {
        d[kDelayOn] = 1; d[kDelayType] = 1; d[kDelayMix] = 64; d[kDelayTime] = 10; d[kDelayFeedback] = 0;
        d[kDelayHighCut] = 127;
    };
    struct Case {
        const char* what;
        std::function<void(PresetRecord&)> edit;
    };
    const Case cases[] = {
        {"master delay", [&](PresetRecord& r) { echo(r.masterDelay); }},
        {"layer delay", [&](PresetRecord& r) { secondLayer(r); echo(r.layer[0].delay); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = sineRecord();
        r->reverb[kReverbOn] = 0;
        r->layer[0].amp[kAmpRelease] = 0;
        c.edit(*r);
        std::string error;
        auto p = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
        ASSERT_TRUE(p) << error;
        loadRecord(*p, *r);
        p->setSampleRate(kRate);
        p->setBlockSize(512);
        p->resume();
        p->noteOn(0, 69, 100);
        p->noteOff(int64_t(0.1 * kRate), 69);
        const auto out = p->renderSeconds(1.0);
        const double note = rms(slice(out[0], 0.02, 0.08));
        ASSERT_GT(note, 0.01);
        EXPECT_GT(rms(slice(out[0], 0.687, 0.747)), note * 0.2) << "the echo at a third of a whole note";
    }
    auto r = initialRecord();
    r->layer[0].amp[kAmpRelease] = 0;
    std::string error;
    auto p = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    ASSERT_TRUE(p) << error;
    loadRecord(*p, *r);
    p->setSampleRate(kRate);
    p->setBlockSize(512);
    p->resume();
    p->noteOn(0, 60, 100);
    p->noteOff(int64_t(0.1 * kRate), 60);
    const auto out = p->renderSeconds(1.0);
    EXPECT_GT(rms(slice(out[0], 0.5, 0.7)), 1e-4) << "the reverb's tail";
}

} // namespace
} // namespace orvan::chainhost
